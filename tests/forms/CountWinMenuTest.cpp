// The results window's context menu: its items and keys, the rows copied to the clipboard, the
// CSV saved byte for byte as smo-cli writes it (also a save that fails), the facts of the run
// with the command line that gives the same table, and the seed dialog of the parameters window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "ChannelDiagram.h"
#include "../platform/FullFilesystem.h"
#include "CountWin.h"
#include "Dialogs.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"
#include "RunCommand.h"
#include "ScrollBox.h"
#include "SeedDialog.h"
#include "StartedProgram.h"
#include "StringGrid.h"
#include "TableText.h"

namespace {

// Numbers given by hand from a list; after it the dialog counts as closed.
class ListedNumbers : public NumberSource {
public:
    explicit ListedNumbers(std::vector<double> numbers) : numbers_(std::move(numbers)) {}
    void BeginRun() override { next_ = 0; }
    GivenNumber Draw(bool) override
    {
        if (next_ < numbers_.size())
            return numbers_[next_++];
        return std::nullopt;
    }

private:
    std::vector<double> numbers_;
    std::size_t next_ = 0;
};

RunParameters Parameters(const char* channels, bool randomService, const char* time,
                         const char* lambda, bool manual = false)
{
    RunParameters parameters;
    parameters.numberOfChannel = channels;
    parameters.totalTimeOfService = time;
    parameters.lambdaOfComing = lambda;
    parameters.timeOfServicingEachDemand = "2,5 ";
    parameters.lambdaOfServicing = "0,5 ";
    parameters.ted = !randomService;
    parameters.manualRndNumbers = manual;
    return parameters;
}

// The standard output of a command run by /bin/sh, with smo-cli of this build first on the path.
std::string ShellOutput(const std::string& command)
{
    const char* bin = std::getenv("SMO_BIN_DIR");
    const std::string line = "PATH=" + ShellQuote(bin ? bin : "") + ":\"$PATH\"; " + command;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
    std::string output;
    if (!pipe)
        return output;
    std::array<char, 65536> chunk;
    while (std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), read);
    return output;
}

// The command that ends the run's facts, folded onto lines as the box shows it; a shell reads
// the lines as one command.
std::string CommandOfTheFacts(const QString& facts)
{
    return facts.section(QStringLiteral("Ту же таблицу даёт команда:\n"), 1).toStdString();
}

std::string FileBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return "(no file)";
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Equal texts, or where they part: a long table's difference in a few lines.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    const std::size_t at = std::size_t(
        std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())),
                      b.begin())
            .first -
        a.begin());
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return ::testing::AssertionFailure()
           << a.size() << " and " << b.size() << " bytes, parting at " << at << ":\n"
           << a.substr(from, at - from + 80) << "\n"
           << b.substr(from, at - from + 80);
}

class ResultsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Application, nullptr);
        ASSERT_TRUE(dir.isValid());
        savedCountingForm_ = CountingForm;
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Application->RereadDecimalSeparator();
        savedPresenter_ = &CurrentPresenter();
        SetPresenter(&boxes);
        form = std::make_unique<TCountingForm>();
        CountingForm = form.get();
    }
    void TearDown() override
    {
        form.reset();
        SetPresenter(savedPresenter_);
        CountingForm = savedCountingForm_;
        QLocale::setDefault(savedLocale_);
        Application->RereadDecimalSeparator();
    }

    // One run of the window shown without a modal loop, seeded with `seed`.
    void Run(const RunParameters& parameters, std::int64_t seed = 1000,
             NumberSource* manual = nullptr)
    {
        form->SetRunSources({[parameters] { return parameters; }, manual, [seed] { return seed; }});
        form->show();
        QApplication::setActiveWindow(form.get());
        QCoreApplication::processEvents();
        ASSERT_FALSE(form->Running());
        form->SG->setFocus();
    }

    // The table's rows first to last as the clipboard should hold them, under the captions.
    std::string Expected(int first, int last) const
    {
        std::string text;
        const std::vector<std::string> captions = form->ColumnCaptionsShown();
        for (std::size_t c = 0; c < captions.size(); ++c) {
            if (c > 0)
                text += '\t';
            text += captions[c];
        }
        text += '\n';
        CellBuffer buffer;
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < form->Table().ColumnCount(); ++column) {
                if (column > 0)
                    text += '\t';
                text += form->Table().Cell(column, row, buffer);
            }
            text += '\n';
        }
        return text;
    }
    static std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

    RecordingPresenter boxes;
    std::unique_ptr<TCountingForm> form;
    QTemporaryDir dir;

private:
    Presenter* savedPresenter_ = nullptr;
    TCountingForm* savedCountingForm_ = nullptr;
    QLocale savedLocale_;
};

TEST_F(ResultsMenuTest, TheMenuHoldsFourItemsThereOnlyForATableNoRunIsWriting)
{
    QStringList texts;
    for (QAction* action : form->TableMenu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Копировать", "Сохранить как CSV...", "-",
                                  "Диаграмма занятости каналов...", "Сведения о прогоне..."}));
    EXPECT_EQ(form->CopyItem->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(form->SaveItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form->DiagramItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(form->SG->contextMenuPolicy(), Qt::CustomContextMenu);
    for (QAction* item : {form->CopyItem, form->SaveItem, form->DiagramItem, form->RunInfoItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    // While a run waits for a number by hand the table is still being written.
    std::vector<bool> enabledDuringRun;
    class Watch : public NumberSource {
    public:
        TCountingForm* form = nullptr;
        std::vector<bool>* seen = nullptr;
        void BeginRun() override {}
        GivenNumber Draw(bool) override
        {
            seen->push_back(form->CopyItem->isEnabled() || form->SaveItem->isEnabled() ||
                            form->DiagramItem->isEnabled() || form->RunInfoItem->isEnabled());
            return std::nullopt;
        }
    } watch;
    watch.form = form.get();
    watch.seen = &enabledDuringRun;
    Run(Parameters("2", true, "30", "1", true), 1000, &watch);
    EXPECT_EQ(enabledDuringRun, std::vector<bool>{false});
    for (QAction* item : {form->CopyItem, form->SaveItem, form->DiagramItem, form->RunInfoItem})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
}

TEST_F(ResultsMenuTest, CtrlCCopiesTheSelectedRowsOrAllUnderOneCaptionPerColumn)
{
    Run(Parameters("3", true, "30", "1"));
    const int rows = form->Table().RowCount();
    ASSERT_GT(rows, 10);
    QGuiApplication::clipboard()->clear();

    // Nothing selected: every row.
    QTest::keyClick(form->SG, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), Expected(0, rows - 1));
    EXPECT_EQ(
        Clipboard().substr(0, Clipboard().find('\n')),
        "Номер заявки\tСлучайное число, ri\t-Ln(ri)\tt между двумя заявками\tt поступления заявки\t"
        "Случайное число, ri (обслуживание)\t-Ln(ri) (обслуживание)\tt обслуживания заявками\t"
        "Канал 1\tКанал 2\tКанал 3\tОбслужено\tОтказано");

    // A click on row 2, then Shift+Down twice: rows 2 to 4.
    QTest::mouseClick(form->SG, Qt::LeftButton, Qt::NoModifier, form->SG->CellRect(1, 2).center());
    QTest::keyClick(form->SG, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(form->SG, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(form->SG, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), Expected(2, 4));

    // The menu's item copies the same; Ctrl+A takes every row again.
    QGuiApplication::clipboard()->clear();
    form->CopyItem->trigger();
    EXPECT_EQ(Clipboard(), Expected(2, 4));
    QTest::keyClick(form->SG, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->SG, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), Expected(0, rows - 1));

    // Ctrl+End goes to the last row and brings it into view.
    QTest::keyClick(form->SG, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->SG->Row(), rows - 1);
    EXPECT_EQ(form->SB2->VertPosition(), 16 * (rows - 1) + 15 - form->SB2->VisibleHeight());
    EXPECT_GT(form->SB1->HorzPosition(), 0);

    // The next run starts with no selection.
    form->close();
    Run(Parameters("1", false, "10", "1"));
    EXPECT_FALSE(form->SG->HasRowSelection());
    QTest::keyClick(form->SG, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), Expected(0, form->Table().RowCount() - 1));
    EXPECT_EQ(
        Clipboard().substr(0, Clipboard().find('\n')),
        "Номер заявки\tСлучайное число, ri\t-Ln(ri)\tt между двумя заявками\tt поступления заявки\t"
        "Канал 1\tОбслужено\tОтказано");
    EXPECT_TRUE(boxes.shown.empty());
}

// Runs whose saved CSV must be what the command line of "Сведения о прогоне..." prints.
struct SavedCase {
    const char* name;
    RunParameters parameters;
    std::int64_t seed;
    std::vector<double> manual;
    const char* proposedName;  // what the save dialog offers
};

void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.name; }

class SavedCsvTest : public ResultsMenuTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedCsvTest, TheSavedFileIsWhatTheRunsCommandLinePrints)
{
    const SavedCase& c = GetParam();
    ListedNumbers manual(c.manual);
    Run(c.parameters, c.seed, &manual);
    boxes.shown.clear();  // the logarithm's reports of the run, if any
    const QString target = dir.filePath("table.csv");
    boxes.fileAnswers = {target};
    QTest::keyClick(form->SG, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить как CSV");
    EXPECT_EQ(boxes.asked[0].proposedName, QString::fromUtf8(c.proposedName));
    EXPECT_TRUE(boxes.shown.empty());
    const std::string saved = FileBytes(target);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{"table.csv"});  // no temporary left

    // The last line of the run's facts is the command.
    const QString info = form->RunInfoText();
    const std::string command = CommandOfTheFacts(info);
    ASSERT_EQ(command.find("smo-cli"),
              command.find("printf") == 0 ? command.find("| smo-cli") + 2 : 0);
    const std::string printed = ShellOutput(command);
    EXPECT_GT(printed.size(), 200u);
    EXPECT_TRUE(SameBytes(saved, printed)) << command;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SavedCsvTest,
    ::testing::Values(
        SavedCase{
            "RandomService", Parameters("3", true, "30", "1"), 1000, {}, "smo-N3-T30-s1000.csv"},
        SavedCase{"FixedServiceFieldsWithBlanks",
                  Parameters("2", false, "50", "1,5 "),
                  -7,
                  {},
                  "smo-N2-T50-s-7.csv"},
        SavedCase{"ManyRows",
                  Parameters("4", true, "3000", "2"),
                  1700000000,
                  {},
                  "smo-N4-T3000-s1700000000.csv"},
        SavedCase{"NumbersByHand",
                  Parameters("2", true, "30", "1", true),
                  5,
                  {0.5, 0.25, 0.125, 0.9, 0.30000000000000004, 0.7, 0.01},
                  "smo-N2-T30-manual.csv"}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.name); });

TEST_F(ResultsMenuTest, ASaveThatFailsSaysSoAndLeavesNothingBehind)
{
    Run(Parameters("2", true, "30", "1"));

    // Cancelled: nothing at all.
    boxes.fileAnswers.clear();
    form->SaveItem->trigger();
    EXPECT_EQ(boxes.asked.size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());

    struct Case {
        const char* name;
        QString target;
    };
    QDir(dir.path()).mkdir("taken");
    for (const Case& c : {Case{"missing folder", dir.filePath("missing/table.csv")},
                          Case{"a folder in the way", dir.filePath("taken")}}) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        boxes.fileAnswers = {c.target};
        form->SaveItem->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes.shown[0].caption, Application->Title());
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("Не удалось сохранить файл «%1»: ").arg(c.target)))
            << boxes.shown[0].text.toStdString();
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"taken"});
        EXPECT_TRUE(QDir(dir.filePath("taken")).isEmpty());
    }

    // A file that exists is replaced whole.
    const QString existing = dir.filePath("old.csv");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(std::string(1 << 20, 'x').c_str());
    }
    EXPECT_TRUE(form->SaveCsv(existing));
    const std::string bytes = FileBytes(existing);
    EXPECT_EQ(bytes.find('x'), std::string::npos);
    EXPECT_EQ(bytes.rfind("Номер заявки,", 0), 0u);
}

// On a full disk the table's save keeps the old file and tells why in the error box, with the
// system's words: for a classroom table, smaller than the file's buffer, and a long one.
TEST_F(ResultsMenuTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    for (const char* time : {"30", "3000"}) {
        SCOPED_TRACE(time);
        form->close();
        Run(Parameters("2", true, time, "1"));
        const QString path = dir.filePath("table.csv");
        std::string shown;
        const bool made = fullfs::InFullFilesystem(
            dir.path().toStdString(),
            [&] {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("old");
            },
            [&] {
                boxes.shown.clear();
                const bool saved = form->SaveCsv(path);
                QString text = saved ? QStringLiteral("saved") : QStringLiteral("not saved");
                for (const ShownBox& box : boxes.shown)
                    text += QStringLiteral("\n%1 %2").arg(int(box.icon)).arg(box.text);
                return (text + u'\n').toStdString() + FileBytes(path);
            },
            shown);
        if (!made)
            GTEST_SKIP() << "no filesystem of our own can be mounted here";
        // The system's words, in the language of Qt's texts where its translation is loaded.
        const std::string full =
            QCoreApplication::translate("QIODevice", "No space left on device").toStdString();
        EXPECT_EQ(shown, "not saved\n" + std::to_string(int(BoxIcon::Error)) +
                             " Не удалось сохранить файл «" + path.toStdString() + "»: " + full +
                             "\nold");
    }
}

TEST_F(ResultsMenuTest, TheRunsFactsNameTheSeedTheFieldsTheCountsAndTheCommand)
{
    Run(Parameters("2", true, "30", "1,5 "), 1700000000);
    const QString rows = QString::number(form->Table().RowCount());
    EXPECT_EQ(form->RunInfoText(),
              QStringLiteral("Начальное значение: 1700000000 (от часов)\n"
                             "Количество каналов: «2»\n"
                             "Общее время обслуживания: «30»\n"
                             "Интенсивность входящего потока: «1,5 »\n"
                             "Интенсивность обслуживания: «0,5 »\n"
                             "Случайные числа: от генератора\n"
                             "Десятичный разделитель: «,»\n"
                             "Строк в таблице: ") +
                  rows + QStringLiteral("\nКонец прогона: по времени T = 30, заявка ") + rows +
                  QStringLiteral(" поступила позже\nВыполнено заявок: ") + form->DD->text() +
                  QStringLiteral("\nОтказано: ") + form->DF->text() +
                  QStringLiteral("\n\nТу же таблицу даёт команда:\n"
                                 "smo-cli --channels=2 --time=30 --arrival-rate='1,5 ' \\\n"
                                 "--service-rate='0,5 ' --seed=1700000000 --separator=, \\\n"
                                 "--format=csv"));
    form->RunInfoItem->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Сведения о прогоне");
    EXPECT_EQ(boxes.shown[0].text, form->RunInfoText());
    EXPECT_TRUE(boxes.shown[0].selectable);

    // A run that fails before its table is laid out leaves the facts of the table on view.
    form->close();
    Run(Parameters("abc", false, "30", "1"), 99);
    EXPECT_TRUE(form->RunInfoText().startsWith("Начальное значение: 1700000000 (от часов)\n"));
    // Numbers by hand: how many were taken, and the command feeds them in.
    form->close();
    ListedNumbers manual({0.5, 0.25, 0.75});
    Run(Parameters("2", false, "30", "1", true), 42, &manual);
    EXPECT_TRUE(form->RunInfoText().contains("\nСлучайные числа: вручную, взято 3\n"));
    EXPECT_TRUE(form->RunInfoText().contains("\nВремя обслуживания каждой заявки: «2,5 »\n"));
    EXPECT_TRUE(form->RunInfoText().contains(
        "\nКонец прогона: прерван у заявки 5 при t = 2,3671 (ввод чисел закрыт)\n"));
    EXPECT_EQ(form->RunCommandText(),
              "printf '%s\\n' 0,5 0,25 0,75 | smo-cli --channels=2 --time=30 --arrival-rate=1 "
              "--service-time='2,5 ' --service-rate='0,5 ' --manual=- --seed=42 --separator=, "
              "--format=csv");
    EXPECT_TRUE(
        form->RunInfoText().endsWith("\nprintf '%s\\n' 0,5 0,25 0,75 | smo-cli --channels=2 \\\n"
                                     "--time=30 --arrival-rate=1 --service-time='2,5 ' \\\n"
                                     "--service-rate='0,5 ' --manual=- --seed=42 --separator=, \\\n"
                                     "--format=csv"))
        << form->RunInfoText().toStdString();
}

// The facts as the box shows them: the text can be selected, no line is broken by the box
// (the command is folded between its words beforehand), and «Копировать команду» puts the
// command on the clipboard on one line, leaving the box open.
TEST_F(ResultsMenuTest, TheRunsFactsCanBeSelectedAndTheCommandCopied)
{
    Run(Parameters("100", false, "1000,5", "1,25", false), 1700000000);
    form->RunInfoItem->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].copyCaption, "Копировать команду");
    EXPECT_EQ(boxes.shown[0].copyText, form->RunCommandText());
    std::unique_ptr<QMessageBox> box(BuildMessageBox(boxes.shown[0]));
    box->show();
    QCoreApplication::processEvents();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
            << line.toStdString();

    QGuiApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Копировать команду")
            copy = qobject_cast<QPushButton*>(button);
    ASSERT_NE(copy, nullptr);
    copy->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Clipboard(), form->RunCommandText().toStdString());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
}

// A draw of 0 in an arrival ends the run there, however far T is: the facts say when, and the
// time diagram's axis ends at that time, with a mark. Gaps of e^-0,5: request 3 at 1,3863, and
// request 4's arrival draw is 0.
TEST_F(ResultsMenuTest, ARunCutByAZeroDrawSaysWhenAndTheDiagramEndsThere)
{
    ListedNumbers manual({0.5, 0.5, 0.0});
    Run(Parameters("1", false, "10000", "1", true), 1000, &manual);
    ASSERT_EQ(form->Table().RowCount(), 4);
    EXPECT_TRUE(form->RunInfoText().contains(
        "\nКонец прогона: оборван числом 0 у заявки 4 при t = 1,3863\n"))
        << form->RunInfoText().toStdString();
    form->DiagramItem->trigger();
    ASSERT_NE(form->Diagram(), nullptr);
    EXPECT_NEAR(form->Diagram()->Data().totalTime, 2 * 0.6931471805599453, 1e-12);
    EXPECT_EQ(form->Diagram()->Data().endMark, "оборван: число 0 у заявки 4");
    EXPECT_NEAR(form->Diagram()->Canvas->ViewSpan(), 2 * 0.6931471805599453, 1e-12);
    form->close();

    // A run that ends at T keeps its axis to T, without a mark.
    Run(Parameters("1", false, "30", "1"), 1000);
    form->DiagramItem->trigger();
    EXPECT_EQ(form->Diagram()->Data().totalTime, 30);
    EXPECT_EQ(form->Diagram()->Data().endMark, "");
}

// The diagram opens a lane's height per channel within bounds, and never larger than its
// screen's free area with the frame around it, so that its title bar and its scroll bar show.
TEST(ChannelDiagramTest, TheFirstSizeFitsTheScreenWithItsFrame)
{
    const QMargins frame(4, 24, 4, 4);
    const struct {
        int channels;
        QRect available;
        QSize size;
    } cases[] = {
        {1, {0, 0, 1600, 1170}, {760, 200}},   {5, {0, 0, 1600, 1170}, {760, 250}},
        {100, {0, 0, 1600, 1170}, {760, 640}}, {40, {0, 30, 1024, 570}, {760, 542}},
        {100, {0, 0, 640, 480}, {632, 452}},   {100, {}, {760, 640}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagramStartSize(c.channels, c.available, frame), c.size)
            << c.channels << " channels in " << c.available.width() << " x "
            << c.available.height();
}

TEST(ChannelDiagramTest, TheSpansInViewTakeTheBarThatBeginsBeforeIt)
{
    const std::vector<DiagramSpan> lane{{0, 100, 1}, {101, 102, 2}, {103, 104, 3}, {104, 200, 4}};
    struct Case {
        double t0, t1;
        std::size_t first, last;
    };
    for (const Case& c :
         {Case{50, 60, 0, 1}, Case{100.5, 101.5, 1, 2}, Case{100.2, 100.8, 1, 1}, Case{0, 0, 0, 1},
          Case{102, 103, 1, 3}, Case{150, 160, 3, 4}, Case{300, 400, 4, 4}, Case{-5, 500, 0, 4}}) {
        EXPECT_EQ(SpansInView(lane, c.t0, c.t1), std::make_pair(c.first, c.last))
            << c.t0 << " " << c.t1;
    }
    EXPECT_EQ(SpansInView({}, 0, 1), std::make_pair(std::size_t{0}, std::size_t{0}));
}

// Two channels, a fixed service time of 2,5, a gap of 1 before every request (numbers by hand of
// e^-1), T = 5,5: request 1 at 0 and 4 at 3 on channel 1; 2 at 1 and 5 at 4 on channel 2 (its
// bar cut at T); 3 and 6 refused; request 7 at 6 is the stop row.
TEST_F(ResultsMenuTest, TheDiagramShowsTheBarsAndMarksOfTheRun)
{
    ListedNumbers manual(std::vector<double>(6, std::exp(-1.0)));
    Run(Parameters("2", false, "5,5", "1", true), 1000, &manual);
    ASSERT_EQ(form->Table().RowCount(), 7);
    QTest::keyClick(form->SG, Qt::Key_D, Qt::ControlModifier);
    TChannelDiagram* diagram = form->Diagram();
    ASSERT_NE(diagram, nullptr);
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_EQ(diagram->windowTitle(), "Диаграмма занятости каналов");
    EXPECT_EQ(diagram->minimumSize(), QSize(320, 160));
    EXPECT_LT(diagram->minimumSize().width(), diagram->maximumSize().width());  // resizable
    form->DiagramItem->trigger();
    EXPECT_EQ(form->Diagram(), diagram);  // one window, raised again

    struct Expected {
        int lane;
        double from, to;
        int number;
    };
    const std::vector<Expected> all{{0, 0, 2.5, 1}, {0, 3, 5.5, 4}, {1, 1, 3.5, 2},
                                    {1, 4, 5.5, 5}, {2, 2, 2, 3},   {2, 5, 5, 6}};
    EXPECT_EQ(diagram->Data().totalTime, 5.5);
    ASSERT_EQ(diagram->Data().lanes.size(), 2u);
    EXPECT_NEAR(diagram->Data().lanes[1][1].to, 6.5, 1e-9);  // the request's end, beyond T

    diagram->resize(760, 240);
    QCoreApplication::processEvents();
    DiagramCanvas& canvas = *diagram->Canvas;
    const QRectF plot = canvas.PlotRect();
    auto shapesAre = [&](const std::vector<Expected>& expected) {
        const std::vector<DiagramCanvas::Shape> shapes = canvas.ShapesInView();
        ASSERT_EQ(shapes.size(), expected.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(expected[i].number);
            EXPECT_EQ(shapes[i].lane, expected[i].lane);
            EXPECT_EQ(shapes[i].span.number, expected[i].number);
            EXPECT_NEAR(shapes[i].span.from, expected[i].from, 1e-9);
            EXPECT_NEAR(shapes[i].span.to, expected[i].to, 1e-9);
            // In its lane's band, from its arrival to its (cut) end on the plot's scale.
            const QRectF band = canvas.LaneRect(shapes[i].lane);
            EXPECT_GE(shapes[i].rect.top(), band.top());
            EXPECT_LE(shapes[i].rect.bottom(), band.bottom());
            const double x0 = plot.left() + (expected[i].from - canvas.ViewStart()) /
                                                canvas.ViewSpan() * plot.width();
            const double x1 = plot.left() + (expected[i].to - canvas.ViewStart()) /
                                                canvas.ViewSpan() * plot.width();
            if (expected[i].lane < 2) {
                EXPECT_NEAR(shapes[i].rect.left(), x0, 1e-6);
                EXPECT_NEAR(shapes[i].rect.right(), x1, 1e-6);
            } else {
                EXPECT_NEAR(shapes[i].rect.center().x(), x0, 1e-6);
            }
        }
    };
    // The whole run: the axis from 0 to T, request 5's bar ending at the plot's right edge.
    EXPECT_EQ(canvas.ViewStart(), 0);
    EXPECT_EQ(canvas.ViewSpan(), 5.5);
    shapesAre(all);
    EXPECT_NEAR(canvas.ShapesInView()[3].rect.right(), plot.right(), 1e-6);
    EXPECT_TRUE(canvas.ShapesInView()[0].labelled);
    EXPECT_EQ(canvas.LaneRect(2).bottom(), plot.bottom());

    // A stretch from 3,2 to 4,2: the bars of requests 4 and 2 began before it.
    canvas.SetView(3.2, 1.0);
    shapesAre({{0, 3, 5.5, 4}, {1, 1, 3.5, 2}, {1, 4, 5.5, 5}});

    // The tooltips: number, arrival, end and channel; a refusal says so.
    std::vector<DiagramCanvas::Shape> under;
    const DiagramCanvas::Shape* five =
        canvas.ShapeAt(QPointF(canvas.TimeToX(4.1), canvas.LaneRect(1).center().y()), under);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(canvas.ToolTipFor(*five),
              "Заявка 5\nПоступление: 4,0000\nКонец обслуживания: 6,5000\nКанал 2");
    canvas.SetView(0, 5.5);
    const DiagramCanvas::Shape* three =
        canvas.ShapeAt(QPointF(canvas.TimeToX(2), canvas.LaneRect(2).center().y()), under);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(canvas.ToolTipFor(*three), "Заявка 3\nПоступление: 2,0000\nОтказ");
    EXPECT_EQ(canvas.ShapeAt(QPointF(canvas.TimeToX(2.75), canvas.LaneRect(0).center().y()), under),
              nullptr);

    // The wheel zooms around the pointer: the time under it stays.
    const double x = canvas.TimeToX(2);
    QWheelEvent wheel(QPointF(x, 50), canvas.mapToGlobal(QPointF(x, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&canvas, &wheel);
    EXPECT_NEAR(canvas.ViewSpan(), 5.5 * 0.8, 1e-12);
    EXPECT_NEAR(canvas.XToTime(x), 2, 1e-9);
    // Dragging to the right shows earlier times; the view never leaves 0 to T.
    const double start = canvas.ViewStart();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 50));
    QTest::mouseMove(&canvas, QPoint(420, 50));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(420, 50));
    EXPECT_NEAR(canvas.ViewStart(), std::max(0.0, start - 20 / plot.width() * canvas.ViewSpan()),
                1e-9);
    // So do the keys: + and - zoom around the middle, the arrows move a tenth, Home and End.
    const double span = canvas.ViewSpan();
    QTest::keyClick(&canvas, Qt::Key_Plus);
    EXPECT_NEAR(canvas.ViewSpan(), span * 0.8, 1e-12);
    QTest::keyClick(&canvas, Qt::Key_Minus);
    EXPECT_NEAR(canvas.ViewSpan(), span, 1e-12);
    QTest::keyClick(&canvas, Qt::Key_End);
    EXPECT_NEAR(canvas.ViewStart(), 5.5 - span, 1e-12);
    QTest::keyClick(&canvas, Qt::Key_Left);
    EXPECT_NEAR(canvas.ViewStart(), 5.5 - 1.1 * span, 1e-12);
    QTest::keyClick(&canvas, Qt::Key_Home);
    EXPECT_EQ(canvas.ViewStart(), 0);
    QTest::keyClick(&canvas, Qt::Key_Left);
    EXPECT_EQ(canvas.ViewStart(), 0);
    QTest::keyClick(&canvas, Qt::Key_Right);
    EXPECT_NEAR(canvas.ViewStart(), 0.1 * span, 1e-12);
    // The scroll bar moves it: at its end the view ends at T.
    diagram->TimeBar->setValue(diagram->TimeBar->maximum());
    EXPECT_NEAR(canvas.ViewStart() + canvas.ViewSpan(), 5.5, 1e-5);
    diagram->TimeBar->setValue(0);
    EXPECT_EQ(canvas.ViewStart(), 0);

    // It closes with the results window.
    form->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Diagram(), nullptr);
}

// However many channels, the diagram opens with its whole frame, title bar first, inside the
// screen's available area, so that it can be moved and closed with the mouse.
TEST_F(ResultsMenuTest, TheDiagramOpensInsideTheScreen)
{
    for (const char* channels : {"1", "40", "100"}) {
        Run(Parameters(channels, true, "30", "2"));
        form->DiagramItem->trigger();
        TChannelDiagram* diagram = form->Diagram();
        ASSERT_NE(diagram, nullptr);
        QCoreApplication::processEvents();
        const QRect area = diagram->screen()->availableGeometry();
        const QRect frame = diagram->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << channels << " channels: frame at " << frame.x() << ", " << frame.y() << ", "
            << frame.width() << " x " << frame.height() << " in " << area.width() << " x "
            << area.height();
        diagram->close();
        form->close();
        QCoreApplication::processEvents();
    }
}

class SeedDialogTest : public StartedProgram {
protected:
    void TearDown() override
    {
        ChooseSeed(std::nullopt);
        StartedProgram::TearDown();
    }
    // Opens the dialog from the menu and plays the gesture on it.
    void InSeedDialog(std::function<void(TSeedDialog&)> gesture)
    {
        bool opened = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TSeedDialog*>(modal);
            opened = dialog != nullptr;
            if (dialog)
                gesture(*dialog);
        });
        MainForm->N5->trigger();
        EXPECT_TRUE(opened);
    }
    // One run through the start button, the results window closed once it is over; the CSV of
    // its table.
    std::string RunCsv()
    {
        WhenModal([](QWidget* modal) { EXPECT_EQ(modal, CountingForm); });
        MainForm->BitBtn1->click();
        EXPECT_GT(CountingForm->Table().RowCount(), 1);
        std::string csv = CsvHeader(CountingForm->Table().Shape());
        std::string rows;
        FormatCsvRows(CountingForm->Table(), 0, CountingForm->Table().RowCount(), rows);
        return csv + rows;
    }
};

// A fixed seed shows where it is chosen: the menu item carries it until the clock is chosen
// again, and the results window's facts say it was fixed.
TEST_F(SeedDialogTest, TheMenuItemShowsTheFixedSeed)
{
    Start();
    ShowMain();
    EXPECT_EQ(MainForm->N5->text(), "&Начальное значение...");
    const struct {
        const char* seed;  // nullptr: from the clock
        const char* item;
    } cases[] = {
        {"998", "&Начальное значение: 998..."},
        {"-12", "&Начальное значение: -12..."},
        {nullptr, "&Начальное значение..."},
    };
    for (const auto& c : cases) {
        InSeedDialog([&c](TSeedDialog& dialog) {
            if (c.seed != nullptr) {
                dialog.Fixed->click();
                dialog.SeedValue->setText(c.seed);
            } else {
                dialog.FromClock->click();
            }
            dialog.OkButton->click();
        });
        EXPECT_EQ(MainForm->N5->text(), c.item);
        if (c.seed != nullptr) {
            RunCsv();
            EXPECT_TRUE(CountingForm->RunInfoText().startsWith(
                QStringLiteral("Начальное значение: %1 (задано)\n").arg(c.seed)));
        }
    }
    // A choice made elsewhere shows when the menu is opened.
    ChooseSeed(7);
    emit MainForm->N1->aboutToShow();
    EXPECT_EQ(MainForm->N5->text(), "&Начальное значение: 7...");
}

TEST_F(SeedDialogTest, AFixedSeedGivesEveryFollowingRunTheSameTable)
{
    Start();
    ShowMain();
    InSeedDialog([](TSeedDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Начальное значение");
        EXPECT_EQ(dialog.FromClock->text(), "от часов");
        EXPECT_TRUE(dialog.FromClock->isChecked());  // as the program starts
        EXPECT_FALSE(dialog.SeedValue->isEnabled());
        dialog.Fixed->click();
        EXPECT_TRUE(dialog.SeedValue->isEnabled());
        dialog.SeedValue->setText("12345");
        dialog.OkButton->click();
    });
    EXPECT_EQ(ChosenSeed(), std::optional<std::int64_t>(12345));

    const std::string first = RunCsv();
    EXPECT_EQ(CountingForm->LastRun().seed, 12345);
    EXPECT_TRUE(CountingForm->LastRun().fixedSeed);
    EXPECT_TRUE(CountingForm->RunInfoText().startsWith("Начальное значение: 12345 (задано)\n"));
    EXPECT_EQ(RunCsv(), first);
    EXPECT_GT(first.size(), 200u);
    // The command line of the facts gives the same table.
    const std::string command = CommandOfTheFacts(CountingForm->RunInfoText());
    EXPECT_TRUE(SameBytes(ShellOutput(command), first)) << command;

    // Wrong values are told and keep the dialog open; Cancel keeps the choice.
    for (const char* wrong : {"", "12a", "1.5", "99999999999999999999", "--1"}) {
        boxes.shown.clear();
        InSeedDialog([&](TSeedDialog& dialog) {
            EXPECT_TRUE(dialog.Fixed->isChecked());
            EXPECT_EQ(dialog.SeedValue->text(), "12345");
            dialog.SeedValue->setText(wrong);
            dialog.OkButton->click();
            EXPECT_TRUE(dialog.isVisible());
            dialog.CancelButton->click();
        });
        EXPECT_EQ(BoxTexts(),
                  std::vector<QString>{
                      "Введите целое число от -9223372036854775808 до 9223372036854775807"})
            << wrong;
        EXPECT_EQ(ChosenSeed(), std::optional<std::int64_t>(12345)) << wrong;
    }
    InSeedDialog([](TSeedDialog& dialog) {
        dialog.SeedValue->setText(" -9223372036854775808 ");
        dialog.OkButton->click();
    });
    EXPECT_EQ(ChosenSeed(), std::optional<std::int64_t>(INT64_MIN));

    // Back to the clock; the dialog then offers the seed of the table last shown.
    InSeedDialog([](TSeedDialog& dialog) {
        dialog.FromClock->click();
        dialog.OkButton->click();
    });
    EXPECT_FALSE(ChosenSeed().has_value());
    RunCsv();
    EXPECT_FALSE(CountingForm->LastRun().fixedSeed);
    const std::int64_t clockSeed = CountingForm->LastRun().seed;
    EXPECT_GT(clockSeed, 1700000000);
    InSeedDialog([&](TSeedDialog& dialog) {
        EXPECT_TRUE(dialog.FromClock->isChecked());
        EXPECT_EQ(dialog.SeedValue->text(), QString::number(clockSeed));
        dialog.CancelButton->click();
    });
    EXPECT_FALSE(ChosenSeed().has_value());
}

}  // namespace
