// The results window: the header and scroll-area layout of a run, the echoes and counts, the run
// started by each showing inside its modal loop, a close asked for while a run waits, an error
// in the middle of a run, and what one run leaves for the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "CountWin.h"
#include "Dialogs.h"
#include "Errors.h"
#include "MainWin.h"
#include "Panels.h"
#include "RandomNumbersSelect.h"
#include "ScrollBox.h"
#include "StartUp.h"
#include "StringGrid.h"

namespace {

// -Ln of this number is 1 (to the last bit or so): every gap is 1 / λ.
const double kUnitGap = std::exp(-1.0);

// Numbers given by hand from a script; the hook runs while the run waits for number `draw`.
// When the script runs out, the dialog counts as closed and the run is abandoned.
class ScriptedNumbers : public NumberSource {
public:
    std::vector<double> numbers;
    std::optional<double> rest;  // given after the script, when set
    std::function<void(int draw)> onWait;
    int draws = 0;
    int runs = 0;

    void BeginRun() override
    {
        ++runs;
        draws = 0;
    }
    GivenNumber Draw(bool) override
    {
        const int draw = draws++;
        if (onWait)
            onWait(draw);
        if (draw < int(numbers.size()))
            return numbers[std::size_t(draw)];
        return rest;
    }
};

RunParameters Parameters(int channels, bool randomService, const std::string& totalTime,
                         const std::string& lambda = "1", bool manual = false)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::to_string(channels);
    parameters.totalTimeOfService = totalTime;
    parameters.lambdaOfComing = lambda;
    parameters.timeOfServicingEachDemand = "2,5";
    parameters.lambdaOfServicing = "1";
    parameters.ted = !randomService;
    parameters.manualRndNumbers = manual;
    return parameters;
}

QString Text(const RunRecords& table, int column, int row)
{
    CellBuffer buffer;
    const std::string_view text = table.Cell(column, row, buffer);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The channel captions on the header strip, in the order of their channels.
std::vector<QLabel*> ChannelCaptions(const TCountingForm& form)
{
    std::vector<QLabel*> captions;
    for (QLabel* label : form.Panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->text().startsWith(QStringLiteral("Канал ")))
            captions.push_back(label);
    std::sort(captions.begin(), captions.end(),
              [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    return captions;
}

class CountWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Application, nullptr);
        savedCountingForm_ = CountingForm;
        savedRndNumbers_ = RndNumbers;
        // Number texts with the comma, as the parameters window's rate fields carry it.
        FollowRegionalSettings([] { return NumericLocale{"ru_RU.UTF-8", ","}; });
        savedPresenter_ = &CurrentPresenter();
        SetPresenter(&boxes);
        form = std::make_unique<TCountingForm>();
        CountingForm = form.get();
        if (!RndNumbers) {
            ownDialog_ = std::make_unique<TRndNumbers>();
            RndNumbers = ownDialog_.get();
        }
    }
    void TearDown() override
    {
        form.reset();
        SetPresenter(savedPresenter_);
        CountingForm = savedCountingForm_;
        RndNumbers = savedRndNumbers_;
        ownDialog_.reset();
    }

    void UseRun(RunParameters parameters, NumberSource* manual = nullptr)
    {
        form->SetRunSources(
            {[parameters] { return parameters; }, manual, [] { return std::int64_t{1000}; }});
    }
    // Shows the window without a modal loop and lets its start message run.
    void ShowAndRun()
    {
        form->show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(form->Running());
    }
    void Close()
    {
        form->close();
        ASSERT_FALSE(form->isVisible());
    }

    RecordingPresenter boxes;
    std::unique_ptr<TCountingForm> form;

private:
    Presenter* savedPresenter_ = nullptr;
    TCountingForm* savedCountingForm_ = nullptr;
    TRndNumbers* savedRndNumbers_ = nullptr;
    std::unique_ptr<TRndNumbers> ownDialog_;
};

TEST_F(CountWinTest, WindowAsBuilt)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("CountingForm"));
    EXPECT_EQ(form->geometry(), QRect(319, 110, 641, 366));
    EXPECT_EQ(form->minimumSize(), QSize(641, 366));
    EXPECT_EQ(form->maximumSize(), QSize(641, 366));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);

    struct Place {
        QWidget* control;
        QRect geometry;
    };
    for (const Place& place : std::vector<Place>{
             {form->Panel1, {0, 0, 641, 65}},
             {form->FTOS, {8, 32, 121, 21}},
             {form->NOC, {168, 32, 121, 21}},
             {form->Panel2, {0, 325, 641, 41}},
             {form->DD, {112, 12, 121, 21}},
             {form->DF, {352, 12, 121, 21}},
             {form->SB1, {0, 65, 641, 260}},
             {form->SB2, {0, 50, 730, 200}},
             {form->SG, {0, 0, 730, 325}},
         })
        EXPECT_EQ(place.control->geometry(), place.geometry)
            << place.control->objectName().toStdString();
    EXPECT_EQ(form->Panel->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form->Panel->height(), 50);
    EXPECT_EQ(form->Panel->width(), form->SB1->VisibleWidth());
    EXPECT_EQ(form->SB2->parentWidget(), form->SB1->Content());
    EXPECT_EQ(form->SG->parentWidget(), form->SB2->Content());

    struct Caption {
        QLabel* label;
        const char* text;
        QPoint place;
        int wrapWidth;  // 0: one line
    };
    for (const Caption& caption : std::vector<Caption>{
             {form->Label1, "Общее время обслуживания", {8, 8}, 0},
             {form->Label2, "Количество каналов", {168, 8}, 0},
             {form->Label3, "Выполнено заявок", {8, 16}, 0},
             {form->Label4, "Отказано", {288, 16}, 0},
             {form->Label5, "Номер заявки", {16, 8}, 37},
             {form->Label6, "Случайное число, ri", {80, 7}, 53},
             {form->Label7, "-Ln(ri)", {152, 7}, 0},
             {form->Label8, "t между двумя заявками", {224, 5}, 50},
             {form->Label9, "t поступления заявки", {288, 5}, 64},
             {form->Lrnd, "Случайное число, ri", {368, 7}, 53},
             {form->Llrnd, "-Ln(ri)", {440, 7}, 0},
             {form->Ltd, "t обслуживания заявками", {496, 3}, 73},
             {form->Leos, "Конец обслуживания", {576, 1}, 0},
             {form->Ldd, "Обслужено", {664, 8}, 0},
             {form->Ldf, "Отказано", {664, 32}, 0},
         }) {
        SCOPED_TRACE(caption.text);
        EXPECT_EQ(caption.label->text(), QString::fromUtf8(caption.text));
        EXPECT_EQ(caption.label->pos(), caption.place);
        if (caption.wrapWidth > 0) {
            // Wrapped at the width given, widened only as far as its widest word needs.
            const QLabel* label = caption.label;
            int widest = 0;
            for (const QString& word : label->text().split(u' '))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
            EXPECT_EQ(label->width(), std::max(caption.wrapWidth, widest));
            EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
            EXPECT_GT(label->height(), label->fontMetrics().height());
        } else {
            EXPECT_EQ(caption.label->size(), caption.label->sizeHint());
        }
    }
    for (QLineEdit* edit : {form->FTOS, form->NOC, form->DD, form->DF}) {
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->text().isEmpty());
    }
    EXPECT_EQ(ChannelCaptions(*form).size(), 0u);
}

// The header and scroll areas that a run lays out, for a table of each kind.
struct LayoutCase {
    const char* name;
    int channels;
    bool randomService;
    int columns;
    int stripWidth;  // header strip: the larger of the outer range and the outer visible width
    QRect inner;
    std::vector<int> captionLefts;
    QPoint leos, ldd, ldf;
};

class CountWinLayoutTest : public CountWinTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CountWinLayoutTest, HeaderAndScrollAreas)
{
    const LayoutCase& expected = GetParam();
    UseRun(Parameters(expected.channels, expected.randomService, "5"));
    ShowAndRun();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();

    const RunRecords& table = form->Table();
    const int width = 71 * expected.columns;
    ASSERT_EQ(table.ColumnCount(), expected.columns);
    EXPECT_EQ(form->SG->width(), width + 100);
    EXPECT_EQ(form->SG->height(), 16 * table.RowCount() + 100);
    // The outer range is W + 20, or the inner area's width where W + 20 would not scroll.
    EXPECT_EQ(form->SB1->HorzRange(), expected.stripWidth);
    if (width + 20 >= form->SB1->VisibleWidth()) {
        EXPECT_EQ(form->SB1->HorzRange(), width + 20);
    }
    EXPECT_EQ(form->SB1->HorzPosition(), 0);
    EXPECT_EQ(form->SB1->VertRange(), 0);
    EXPECT_EQ(form->SB2->geometry(), expected.inner);
    EXPECT_EQ(form->SB2->VertRange(), 16 * table.RowCount() + 10);
    EXPECT_EQ(form->SB2->VertPosition(), 0);
    EXPECT_EQ(form->SB2->HorzRange(), 0);
    EXPECT_EQ(form->Panel->width(), expected.stripWidth);
    // Scrolled fully to the right, the outer area shows the inner area's bar, inside its frame.
    form->SB1->SetHorzPosition(form->SB1->HorzRange());
    const QPoint barEnd(form->SB2->width() - form->SB2->frameWidth(), 0);
    EXPECT_LE(form->SB2->mapTo(form->SB1->viewport(), barEnd).x(), form->SB1->viewport()->width());
    form->SB1->SetHorzPosition(0);

    const std::vector<QLabel*> captions = ChannelCaptions(*form);
    ASSERT_EQ(captions.size(), expected.captionLefts.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(captions[i]->text(), QStringLiteral("Канал ") + QString::number(i + 1));
        EXPECT_EQ(captions[i]->pos(), QPoint(expected.captionLefts[i], 25));
        EXPECT_TRUE(captions[i]->isVisible());
    }
    EXPECT_EQ(form->Leos->pos(), expected.leos);
    EXPECT_EQ(form->Ldd->pos(), expected.ldd);
    EXPECT_EQ(form->Ldf->pos(), expected.ldf);
    for (QLabel* service : {form->Lrnd, form->Llrnd, form->Ltd})
        EXPECT_EQ(service->isVisible(), expected.randomService);
    if (expected.randomService) {
        EXPECT_EQ(form->Lrnd->pos(), QPoint(368, 7));
        EXPECT_EQ(form->Llrnd->pos(), QPoint(440, 7));
        EXPECT_EQ(form->Ltd->pos(), QPoint(496, 7));
    } else {
        EXPECT_EQ(form->Ltd->pos(), QPoint(496, 3));  // hidden, not moved
    }
}

std::vector<int> Lefts(int first, int count)
{
    std::vector<int> lefts;
    for (int n = 0; n < count; ++n)
        lefts.push_back(first + 71 * n);
    return lefts;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CountWinLayoutTest,
    ::testing::Values(
        LayoutCase{"FixedThree",
                   3,
                   false,
                   10,
                   730,
                   {0, 51, 730, 190},
                   {375, 446, 517},
                   {380, 5},
                   {578, 25},
                   {648, 25}},
        LayoutCase{"RandomTwo",
                   2,
                   true,
                   12,
                   872,
                   {0, 51, 872, 190},
                   {585, 656},
                   {590, 5},
                   {717, 25},
                   {787, 25}},
        // Narrower than the window: the inner area is the outer one's width plus 20; with one
        // channel the outer range grows to it, so that the inner area's bar can be reached.
        LayoutCase{
            "FixedOne", 1, false, 8, 661, {0, 51, 661, 190}, {375}, {380, 5}, {436, 25}, {506, 25}},
        LayoutCase{"FixedTwo",
                   2,
                   false,
                   9,
                   659,
                   {0, 51, 661, 190},
                   {375, 446},
                   {380, 5},
                   {507, 25},
                   {577, 25}},
        LayoutCase{"RandomOne",
                   1,
                   true,
                   11,
                   801,
                   {0, 51, 801, 190},
                   {585},
                   {590, 5},
                   {646, 25},
                   {716, 25}},
        LayoutCase{"RandomTwenty",
                   20,
                   true,
                   30,
                   2150,
                   {0, 51, 2150, 190},
                   Lefts(585, 20),
                   {590, 5},
                   {1995, 25},
                   {2065, 25}},
        // Every channel the run has room for gets its caption.
        LayoutCase{"FixedHundred",
                   100,
                   false,
                   107,
                   7617,
                   {0, 51, 7617, 190},
                   Lefts(375, 100),
                   {380, 5},
                   {7465, 25},
                   {7535, 25}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(CountWinTest, TableHeightAndVerticalRangeComeOnlyAtTheEnd)
{
    // Requests arrive at 0, 1, 2, ...; the 30th draw finds the dialog closed: 30 rows.
    ScriptedNumbers numbers;
    numbers.numbers.assign(29, kUnitGap);
    std::vector<int> rangesWhileRunning;
    std::vector<int> heightsWhileRunning;
    numbers.onWait = [&](int) {
        rangesWhileRunning.push_back(form->SB2->VertRange());
        heightsWhileRunning.push_back(form->SG->height());
    };
    UseRun(Parameters(1, false, "1000", "1", true), &numbers);
    EXPECT_EQ(form->Seed(), 0);
    ShowAndRun();

    EXPECT_EQ(form->Seed(), 1000);  // kept for whoever shows it
    ASSERT_EQ(form->Table().RowCount(), 30);
    EXPECT_EQ(form->SG->height(), 580);
    EXPECT_EQ(form->SB2->VertRange(), 490);
    EXPECT_EQ(form->SB2->VertPosition(), 0);
    ASSERT_EQ(rangesWhileRunning.size(), 30u);
    for (int range : rangesWhileRunning)
        EXPECT_EQ(range, 26);
    for (int height : heightsWhileRunning)
        EXPECT_EQ(height, 325);  // the height before the first run
    // Abandoned: the totals of the finished requests (served at 0, 3, ..., 27).
    EXPECT_EQ(form->DD->text() + "/" + form->DF->text(), QStringLiteral("10/20"));

    // The next run keeps this height until its own end.
    Close();
    numbers.numbers.assign(3, kUnitGap);
    heightsWhileRunning.clear();
    ShowAndRun();
    EXPECT_EQ(heightsWhileRunning.front(), 580);
    EXPECT_EQ(form->SG->height(), 16 * 4 + 100);
}

TEST_F(CountWinTest, EchoesAndCountsOfAGeneratedRun)
{
    UseRun(Parameters(3, true, "30", "0,5"));
    form->SB1->SetHorzPosition(50);
    ShowAndRun();
    ASSERT_TRUE(boxes.shown.empty());

    EXPECT_EQ(form->NOC->text(), QStringLiteral("3"));
    EXPECT_EQ(form->FTOS->text(), QStringLiteral("30"));
    const RunRecords& table = form->Table();
    const int first = 8, channels = 3, rows = table.RowCount();
    ASSERT_GE(rows, 3);
    int served = 1, refused = 0;  // request 1 is served without a mark
    for (int row = 1; row < rows - 1; ++row) {
        served += Text(table, first + channels, row) == "1";
        refused += Text(table, first + channels + 1, row) == "1";
    }
    EXPECT_EQ(form->DD->text(), QString::number(served));
    EXPECT_EQ(form->DF->text(), QString::number(refused));
    EXPECT_EQ(served + refused, rows - 1);
    // The stop row is in the table the grid shows.
    EXPECT_EQ(form->SG->RowCount(), rows);
    EXPECT_EQ(form->SG->Cells()->CellText(first, rows - 1), " СТОП ");
    EXPECT_EQ(form->SB1->HorzPosition(), 0);
}

TEST_F(CountWinTest, CountsOfARunByHand)
{
    // One channel busy 2,5 after each start, requests at 0, 1, 2, ...: served at 0, 3, 6, 9;
    // the request at 11 passes T = 10,5 and stops the run.
    ScriptedNumbers numbers;
    numbers.rest = kUnitGap;
    std::vector<QString> countsWhileRunning;
    numbers.onWait = [&](int draw) {
        if (draw == 0)
            countsWhileRunning.push_back(form->DD->text() + "/" + form->DF->text());
    };
    UseRun(Parameters(1, false, "10,5", "1", true), &numbers);
    ShowAndRun();
    EXPECT_EQ(form->NOC->text(), QStringLiteral("1"));
    EXPECT_EQ(form->FTOS->text(), QStringLiteral("10,5"));
    EXPECT_EQ(form->DD->text(), QStringLiteral("4"));
    EXPECT_EQ(form->DF->text(), QStringLiteral("7"));
    ASSERT_EQ(form->Table().RowCount(), 12);
    EXPECT_EQ(Text(form->Table(), 5, 11), QStringLiteral(" СТОП "));

    // While the next run waits, the counts are those of this one.
    Close();
    ShowAndRun();
    ASSERT_EQ(countsWhileRunning.size(), 2u);
    EXPECT_EQ(countsWhileRunning[0], QStringLiteral("/"));
    EXPECT_EQ(countsWhileRunning[1], QStringLiteral("4/7"));
}

TEST_F(CountWinTest, EachShowingStartsOneRunOnAnEmptyTable)
{
    // A long run with random service and five channels...
    UseRun(Parameters(5, true, "40"));
    ShowAndRun();
    const int oldRows = form->Table().RowCount();
    const int oldColumns = form->Table().ColumnCount();
    ASSERT_GT(oldRows, 10);
    ASSERT_EQ(ChannelCaptions(*form).size(), 5u);
    Close();
    EXPECT_EQ(form->ChannelCaptionCount(), 0);
    EXPECT_TRUE(ChannelCaptions(*form).empty());
    // What a closed window keeps: the table, the echoes and the counts.
    EXPECT_EQ(form->Table().RowCount(), oldRows);
    EXPECT_EQ(form->NOC->text(), QStringLiteral("5"));
    EXPECT_FALSE(form->DD->text().isEmpty());

    // ...then one with a fixed service time and three channels, by hand.
    ScriptedNumbers numbers;
    numbers.numbers = {kUnitGap};
    std::vector<QString> leftovers;
    std::size_t captionsWhileRunning = 0;
    numbers.onWait = [&](int draw) {
        if (draw != 0)
            return;
        captionsWhileRunning = ChannelCaptions(*form).size();
        for (int row = 0; row < oldRows + 2; ++row)
            for (int column = 0; column < oldColumns + 2; ++column) {
                // Request 1, and the number of request 2 written before its draw.
                const bool written = (row == 0 && (column == 0 || column == 4 || column == 5)) ||
                                     (row == 1 && column == 0);
                if (!written && !Text(form->Table(), column, row).isEmpty())
                    leftovers.push_back(QString("%1,%2").arg(column).arg(row));
            }
    };
    UseRun(Parameters(3, false, "1000", "1", true), &numbers);
    ShowAndRun();
    EXPECT_EQ(numbers.runs, 1);
    EXPECT_TRUE(leftovers.empty()) << leftovers.front().toStdString();
    EXPECT_EQ(captionsWhileRunning, 3u);
    const std::vector<QLabel*> captions = ChannelCaptions(*form);
    ASSERT_EQ(captions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(captions[i]->text(), QStringLiteral("Канал ") + QString::number(i + 1));
        EXPECT_EQ(captions[i]->pos(), QPoint(375 + 71 * int(i), 25));
    }
    EXPECT_EQ(Text(form->Table(), 6, 0), QString());  // the earlier run's -Ln(ri)
    EXPECT_EQ(form->NOC->text(), QStringLiteral("3"));
    EXPECT_FALSE(form->Lrnd->isVisible());
}

TEST_F(CountWinTest, RunStartsInsideTheModalLoopAndACloseWaitsForItsEnd)
{
    ScriptedNumbers numbers;
    numbers.numbers.assign(6, kUnitGap);
    bool visibleAtStart = false;
    bool modalAtStart = false;
    bool openAfterClose = false;
    numbers.onWait = [&](int draw) {
        if (draw == 0) {
            visibleAtStart = form->isVisible();
            modalAtStart = QApplication::activeModalWidget() == form.get();
        }
        if (draw == 2) {
            form->close();  // the close box while the run waits
            openAfterClose = form->isVisible() && form->Running();
        }
    };
    UseRun(Parameters(2, false, "1000", "1", true), &numbers);
    const int result = form->exec();

    EXPECT_TRUE(visibleAtStart);
    EXPECT_TRUE(modalAtStart);
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(numbers.runs, 1);
    EXPECT_EQ(numbers.draws, 7);  // the run went on to its end after the close
    EXPECT_EQ(form->Table().RowCount(), 7);
    EXPECT_EQ(form->SG->height(), 16 * 7 + 100);  // the end steps ran
    EXPECT_FALSE(form->DD->text().isEmpty());
    EXPECT_EQ(form->ChannelCaptionCount(), 0);  // the close came after them
    EXPECT_TRUE(boxes.shown.empty());
}

// Notes whether the run had begun when the table was first painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const ScriptedNumbers& numbers) : numbers_(numbers) {}
    std::optional<int> runsAtFirstPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !runsAtFirstPaint)
            runsAtFirstPaint = numbers_.runs;
        return false;
    }

private:
    const ScriptedNumbers& numbers_;
};

TEST_F(CountWinTest, OneRunPerShowingNeverNested)
{
    ScriptedNumbers numbers;
    numbers.numbers.assign(2, kUnitGap);
    numbers.onWait = [&](int draw) {
        if (draw == 0)  // a stray start message while the run waits
            QCoreApplication::postEvent(form.get(), new TWindowMessage(kStartMessage));
        QCoreApplication::processEvents();
    };
    FirstPaint paint(numbers);
    form->SG->installEventFilter(&paint);
    UseRun(Parameters(1, false, "1000", "1", true), &numbers);
    form->show();
    form->hide();
    form->show();  // shown twice before the start message came: still one run
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers.runs, 1);
    EXPECT_EQ(numbers.draws, 3);
    ASSERT_TRUE(paint.runsAtFirstPaint.has_value());
    EXPECT_EQ(*paint.runsAtFirstPaint, 1);  // the run came before the first paint
    form->SG->removeEventFilter(&paint);

    Close();
    ShowAndRun();
    EXPECT_EQ(numbers.runs, 2);
}

TEST_F(CountWinTest, EnterAndEscapeDoNothing)
{
    UseRun(Parameters(1, false, "3"));
    ShowAndRun();
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form->FTOS, &press);
        EXPECT_TRUE(form->isVisible()) << key;
    }
    EXPECT_EQ(ChannelCaptions(*form).size(), 1u);
}

TEST_F(CountWinTest, AnErrorEndsTheRunAndLeavesTheWindowUsable)
{
    ScriptedNumbers numbers;
    numbers.numbers.assign(3, kUnitGap);
    numbers.onWait = [](int draw) {
        if (draw == 3)
            ThrowInvalidFloat("0.5");
    };
    UseRun(Parameters(1, false, "1000", "1", true), &numbers);
    RndNumbers->show();
    boxes.shown.clear();  // the dialog's own complaint about its file, if any
    ShowAndRun();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes.shown[0].caption, Application->Title());
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("'0.5' is not a valid floating point value."));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Running());
    // Requests 1 to 4 are in the table; request 5 got its number only.
    EXPECT_EQ(form->Table().RowCount(), 4);
    EXPECT_EQ(Text(form->Table(), 0, 4), QStringLiteral("5"));
    EXPECT_EQ(form->SB2->VertRange(), 26);
    EXPECT_EQ(form->SG->height(), 325);
    EXPECT_TRUE(form->DD->text().isEmpty());
    EXPECT_TRUE(RndNumbers->isVisible());  // the end steps did not run
    EXPECT_EQ(ChannelCaptions(*form).size(), 1u);
    RndNumbers->hide();

    Close();
    EXPECT_EQ(form->ChannelCaptionCount(), 0);
    numbers.onWait = nullptr;
    ShowAndRun();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(form->DD->text() + "/" + form->DF->text(), QStringLiteral("2/2"));
}

TEST_F(CountWinTest, AChannelCountThatDoesNotConvertKeepsThePreviousTable)
{
    UseRun(Parameters(2, false, "3"));
    ShowAndRun();
    const int rows = form->Table().RowCount();
    const QString served = form->DD->text();
    Close();

    RunParameters parameters = Parameters(2, false, "3");
    parameters.numberOfChannel = "2a";
    UseRun(parameters);
    ShowAndRun();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("'2a' is not a valid integer value."));
    EXPECT_EQ(form->Table().RowCount(), rows);
    EXPECT_EQ(form->DD->text(), served);
    EXPECT_EQ(form->NOC->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ChannelCaptionCount(), 0);
    Close();
}

TEST_F(CountWinTest, TheEndOfARunHidesTheManualDialog)
{
    RndNumbers->show();
    boxes.shown.clear();
    UseRun(Parameters(1, true, "2"));
    ShowAndRun();
    EXPECT_FALSE(RndNumbers->isVisible());
}

TEST_F(CountWinTest, TheLogarithmsReportGoesToItsOwnBoxAndTheRunGoesOn)
{
    ScriptedNumbers numbers;
    numbers.numbers = {kUnitGap, 0.0};  // request 3 arrives at +INF: the stop row
    UseRun(Parameters(1, false, "1000", "1", true), &numbers);
    ShowAndRun();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("log: SING error"));
    EXPECT_EQ(form->Table().RowCount(), 3);
    EXPECT_EQ(Text(form->Table(), 5, 2), QStringLiteral(" СТОП "));
    EXPECT_EQ(form->DD->text(), QStringLiteral("1"));
}

TEST_F(CountWinTest, TheRunReadsTheParametersWindow)
{
    TMainForm* savedMainForm = MainForm;
    auto parametersWindow = std::make_unique<TMainForm>();
    MainForm = parametersWindow.get();
    MainForm->NumberOfChannel->setText("4");
    MainForm->TotalTimeOfService->setText("12");
    MainForm->TED->setChecked(false);
    MainForm->ManualRndNumbes->setChecked(false);
    form->SetRunSources({{}, nullptr, [] { return std::int64_t{1000}; }});
    ShowAndRun();
    MainForm = savedMainForm;

    EXPECT_EQ(form->NOC->text(), QStringLiteral("4"));
    EXPECT_EQ(form->FTOS->text(), QStringLiteral("12"));
    EXPECT_EQ(form->Table().ColumnCount(), 8 + 4 + 2);
    EXPECT_EQ(ChannelCaptions(*form).size(), 4u);
}

}  // namespace
