// The results window: its layout, the start of a run through a message posted to itself, and the
// frame of the run (echoes, table size, header captions, scroll areas, counts).
#include "CountWin.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "Application.h"
#include "ChannelDiagram.h"
#include "Dialogs.h"
#include "Errors.h"
#include "FileSave.h"
#include "MainWin.h"
#include "NumberText.h"
#include "Panels.h"
#include "RandomNumbersSelect.h"
#include "RunCommand.h"
#include "ScrollBox.h"
#include "SeedDialog.h"
#include "TableCaptions.h"
#include "TableText.h"
#include "ui_CountWin.h"

TCountingForm* CountingForm = nullptr;

const QEvent::Type TWindowMessage::kType = QEvent::Type(QEvent::registerEventType());

Generator& ProgramGenerator()
{
    static Generator generator;
    return generator;
}

namespace {

// A dialog frame of fixed size whose only title-bar button is the close box.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr QPoint kScreenPlace(319, 110);

// The header: where the service captions and the channel columns begin.
constexpr int kHeaderBaseRandom = 550;
constexpr int kHeaderBaseFixed = 340;
constexpr int kServiceCaptionTop = 7;
constexpr int kLrndLeft = 368;
constexpr int kLlrndLeft = 440;
constexpr int kLtdLeft = 496;
constexpr int kLeosOffset = 40;
constexpr int kLeosTop = 5;
constexpr int kChannelCaptionOffset = 35;
constexpr int kSecondLineTop = 25;
constexpr int kLddOffset = 25;
constexpr int kLdfOffset = 95;
// The command in the run's facts, folded between its words onto lines the box shows whole.
constexpr std::size_t kCommandLineWidth = 60;

// The scroll areas: the margins around the table's cells.
constexpr int kOuterRangeMargin = 20;
constexpr int kInnerWidthMargin = 20;
constexpr int kInnerHeightMargin = 20;
constexpr int kInnerRangeMargin = 10;
constexpr int kTableMargin = 100;  // the table is larger than its cells, so it never scrolls itself

const QString kChannelCaption =
    QString::fromUtf8(kChannelCaptionPrefix.data(), qsizetype(kChannelCaptionPrefix.size()));

QString ToQt(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Labels take the size of their caption; a wrapping one keeps its width and takes the height
// of its lines. All are opaque in the colour of their parent.
void FitLabel(QLabel* label)
{
    label->setAutoFillBackground(true);
    if (!label->wordWrap()) {
        label->adjustSize();
        return;
    }
    // Lines break only between words: a word wider than the width of the design (a wider face
    // than the one it was drawn for) widens the label rather than losing its end.
    int width = label->width();
    const QFontMetrics metrics = label->fontMetrics();
    for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
        width = std::max(width, metrics.horizontalAdvance(word));
    label->resize(width, label->heightForWidth(width));
}

// The logarithm's error reports go to their own box; the run goes on when it is closed.
class MathErrorReports final : public ReportSink {
public:
    explicit MathErrorReports(std::function<void()> beforeBox) : beforeBox_(std::move(beforeBox)) {}
    void Report(const std::string& text) override
    {
        beforeBox_();
        ShowMathErrorReport(ToQt(text));
    }

private:
    std::function<void()> beforeBox_;
};

// A run's numbers by hand, passed through; every wait for one lets the view catch up first,
// and every number taken is noted, so that the run can be repeated.
class WatchedNumbers final : public NumberSource {
public:
    WatchedNumbers(NumberSource& numbers, std::function<void()> beforeWait,
                   std::function<void(double)> taken)
        : numbers_(numbers), beforeWait_(std::move(beforeWait)), taken_(std::move(taken))
    {
    }
    void BeginRun() override { numbers_.BeginRun(); }
    GivenNumber Draw(bool showDialog) override
    {
        beforeWait_();
        const std::optional<double> number = numbers_.Draw(showDialog);
        if (number)
            taken_(*number);
        return number;
    }

private:
    NumberSource& numbers_;
    std::function<void()> beforeWait_;
    std::function<void(double)> taken_;
};

}  // namespace

TCountingForm::TCountingForm(QWidget* parent) : QDialog(parent, kFrame), ui(new Ui::TCountingForm)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    Label1 = ui->Label1;
    FTOS = ui->FTOS;
    Label2 = ui->Label2;
    NOC = ui->NOC;
    Panel2 = ui->Panel2;
    Label3 = ui->Label3;
    DD = ui->DD;
    Label4 = ui->Label4;
    DF = ui->DF;
    SB1 = ui->SB1;
    Panel = ui->Panel;
    Label5 = ui->Label5;
    Label6 = ui->Label6;
    Label7 = ui->Label7;
    Label8 = ui->Label8;
    Label9 = ui->Label9;
    Lrnd = ui->Lrnd;
    Llrnd = ui->Llrnd;
    Ltd = ui->Ltd;
    Leos = ui->Leos;
    Ldd = ui->Ldd;
    Ldf = ui->Ldf;
    SB2 = ui->SB2;
    SG = ui->SG;

    setFixedSize(size());
    move(kScreenPlace);  // the stored layout keeps only the size of a window

    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->adjustSize();
    for (QLabel* label : {Label5, Label6, Label7, Label8, Label9, Lrnd, Llrnd, Ltd, Leos, Ldd, Ldf})
        FitLabel(label);
    // The header strip spans the outer area's scrollable width.
    Panel->resize(std::max(SB1->HorzRange(), SB1->VisibleWidth()), Panel->height());
    SG->SetCells(&cells_);

    // The additions to the window come through the table's context menu and keys alone.
    auto item = [this](const char* caption, const QKeySequence& keys,
                       void (TCountingForm::*handler)()) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
        return action;
    };
    CopyItem = item("Копировать", QKeySequence::Copy, &TCountingForm::CopyClick);
    SaveItem =
        item("Сохранить как CSV...", QKeySequence(Qt::CTRL | Qt::Key_S), &TCountingForm::SaveClick);
    DiagramItem = item("Диаграмма занятости каналов...", QKeySequence(Qt::CTRL | Qt::Key_D),
                       &TCountingForm::DiagramClick);
    RunInfoItem = item("Сведения о прогоне...", QKeySequence(), &TCountingForm::RunInfoClick);
    TableMenu = new QMenu(this);
    TableMenu->addAction(CopyItem);
    TableMenu->addAction(SaveItem);
    TableMenu->addSeparator();
    TableMenu->addAction(DiagramItem);
    TableMenu->addAction(RunInfoItem);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { TableMenu->popup(SG->mapToGlobal(at)); });
    EnableTableItems();
}

TCountingForm::~TCountingForm() { delete ui; }

int TCountingForm::ChannelCaptionCount() const
{
    return int(std::count_if(ChannelLabels.begin(), ChannelLabels.end(),
                             [](QLabel* l) { return l != nullptr; }));
}

// Showing -------------------------------------------------------------------------------------

void TCountingForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system's own show events come after the change to visible; only that change
    // starts a run.
    if (!event->spontaneous())
        FormShow();
}

void TCountingForm::FormShow()
{
    // One start message per showing; it is taken by the modal loop once the window is up.
    if (startPending_)
        return;
    startPending_ = true;
    QCoreApplication::postEvent(this, new TWindowMessage(kStartMessage), Qt::HighEventPriority);
}

bool TCountingForm::event(QEvent* event)
{
    if (event->type() == TWindowMessage::kType) {
        Dispatch(static_cast<TWindowMessage&>(*event));
        return true;
    }
    return QDialog::event(event);
}

void TCountingForm::Dispatch(TWindowMessage& message)
{
    if (message.Msg != kStartMessage)
        return;
    startPending_ = false;
    // A showing that ended before its message came starts nothing; a run never nests.
    if (!isVisible() || running_)
        return;
    // An error ends the run where it arose; the error box shows it and the window stays usable.
    Guard([this] { RunModel(); });
    if (closePending_) {
        closePending_ = false;
        done(QDialog::Rejected);
    }
}

void TCountingForm::RunModel()
{
    if (running_)
        return;
    running_ = true;
    EnableTableItems();
    struct RunEnd {
        TCountingForm* form;
        ~RunEnd()
        {
            form->running_ = false;
            form->SG->update();  // also what an error left behind
            form->EnableTableItems();
        }
    } runEnd{this};

    const RunParameters parameters =
        sources_.parameters ? sources_.parameters() : MainForm->ReadParameters();
    MathErrorReports reports([this] { ShowProgress(); });
    // The numbers come after the table is laid out: they belong to the run on view.
    WatchedNumbers manual(
        sources_.manual ? *sources_.manual : ManualNumberSource(), [this] { ShowProgress(); },
        [this](double number) { shownRun_.manualNumbers.push_back(number); });
    pendingRun_ = ShownRun{};
    pendingRun_.parameters = parameters;
    pendingRun_.separator = *Application->DecimalSeparatorRef();
    std::function<std::int64_t()> clock = sources_.clock;
    if (!clock) {
        pendingRun_.fixedSeed = ChosenSeed().has_value();
        clock = ProgramSeed;
    }

    RunEnvironment environment;
    environment.records = &records_;
    environment.frame = this;
    environment.generator = &ProgramGenerator();
    environment.manual = &manual;
    environment.reports = &reports;
    environment.decimalSeparator = Application->DecimalSeparatorRef();
    // The seed is kept where it is taken, so that the window can say what seeded the run.
    environment.clock = [this, clock] { return seed_ = pendingRun_.seed = clock(); };
    const RunOutcome outcome = ::RunModel(parameters, environment);
    shownRun_.end = outcome.end;
}

void TCountingForm::ShowProgress() { SG->UpdateWhole(); }

void TCountingForm::EnableTableItems()
{
    const bool table = !running_ && shownRun_.laidOut;
    for (QAction* action : {CopyItem, SaveItem, DiagramItem, RunInfoItem})
        action->setEnabled(table);
}

// Closing -------------------------------------------------------------------------------------

void TCountingForm::keyPressEvent(QKeyEvent* event)
{
    // No buttons: neither Enter nor Esc does anything here.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void TCountingForm::done(int result)
{
    // A close asked for while the run waits for a number by hand comes once the run has ended:
    // the run still writes into the table and the header.
    if (running_) {
        closePending_ = true;
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TCountingForm::FormClose()
{
    delete diagram_;
    for (QLabel*& label : ChannelLabels) {
        delete label;
        label = nullptr;
    }
}

// The frame of a run ----------------------------------------------------------------------------

void TCountingForm::EchoChannelCount(const std::string& text) { NOC->setText(ToQt(text)); }

void TCountingForm::EchoTotalTime(const std::string& text) { FTOS->setText(ToQt(text)); }

void TCountingForm::PrepareTable(int channelCount, bool randomService)
{
    ChannelCount = channelCount;
    RandomService = randomService;
    shownRun_ = std::move(pendingRun_);
    shownRun_.laidOut = true;
    SG->ClearRowSelection();
    const int width = records_.ColumnCount() * (SG->DefaultColWidth() + 1);
    SG->resize(width + kTableMargin, SG->height());
    LayoutHeader();
    LayoutScrollAreas();
    SG->update();
}

void TCountingForm::FinishRun(int served, int refused)
{
    const int height = records_.RowCount() * (SG->DefaultRowHeight() + 1);
    SG->resize(SG->width(), height + kTableMargin);
    LayoutHeader();
    LayoutScrollAreas();
    DD->setText(ToQt(IntToStr(served)));
    DF->setText(ToQt(IntToStr(refused)));
    shownRun_.finished = true;
    shownRun_.served = served;
    shownRun_.refused = refused;
    if (RndNumbers)
        RndNumbers->hide();
}

void TCountingForm::LayoutHeader()
{
    const int base = RandomService ? kHeaderBaseRandom : kHeaderBaseFixed;
    const int pitch = SG->DefaultColWidth() + 1;
    if (RandomService) {
        Lrnd->move(kLrndLeft, kServiceCaptionTop);
        Llrnd->move(kLlrndLeft, kServiceCaptionTop);
        Ltd->move(kLtdLeft, kServiceCaptionTop);
    }
    for (QLabel* label : {Lrnd, Llrnd, Ltd})
        label->setVisible(RandomService);
    Leos->move(base + kLeosOffset, kLeosTop);

    const int captions = std::clamp(ChannelCount, 0, kChannelCaptions);
    for (int n = 1; n <= captions; ++n) {
        QLabel*& label = ChannelLabels[std::size_t(n)];
        if (!label) {
            label = new QLabel(kChannelCaption + ToQt(IntToStr(n)), Panel);
            FitLabel(label);
            label->show();
        }
        label->move(base + pitch * (n - 1) + kChannelCaptionOffset, kSecondLineTop);
    }
    Ldd->move(base + pitch * ChannelCount + kLddOffset, kSecondLineTop);
    Ldf->move(base + pitch * ChannelCount + kLdfOffset, kSecondLineTop);
}

void TCountingForm::LayoutScrollAreas()
{
    const int width = records_.ColumnCount() * (SG->DefaultColWidth() + 1);
    const int height = records_.RowCount() * (SG->DefaultRowHeight() + 1);
    const int stripHeight = Panel->height();

    // The inner area is as wide as the larger of the table and the outer area, with room for
    // its bar.
    const int innerWidth = std::max(width, SB1->width()) + kInnerWidthMargin;
    SB2->setGeometry(0, stripHeight + 1, innerWidth,
                     SB1->height() - stripHeight - kInnerHeightMargin);

    // A table narrower than what the outer area shows would leave the outer area still and the
    // inner area's bar beyond its right edge: the outer range then takes the whole inner area,
    // so that the bar comes into view when the outer area is scrolled to the right.
    int outerRange = width + kOuterRangeMargin;
    if (outerRange < SB1->VisibleWidth())
        outerRange = innerWidth;
    SB1->SetHorzRange(outerRange);
    SB1->SetHorzPosition(0);
    Panel->resize(std::max(SB1->HorzRange(), SB1->VisibleWidth()), stripHeight);

    SB2->SetVertRange(height + kInnerRangeMargin);
    SB2->SetVertPosition(0);
}

// The context menu ----------------------------------------------------------------------------

std::vector<std::string> TCountingForm::ColumnCaptionsShown() const
{
    return ColumnCaptions(records_.Shape());
}

void TCountingForm::CopyClick()
{
    const std::string text = SG->SelectionText(ColumnCaptionsShown());
    QGuiApplication::clipboard()->setText(ToQt(text));
}

QString TCountingForm::ProposedCsvName() const
{
    // The run's channel count and time, and its seed, or "manual" for numbers by hand.
    const RunParameters& run = shownRun_.parameters;
    const QString source =
        run.manualRndNumbers ? QStringLiteral("manual") : QStringLiteral("s%1").arg(shownRun_.seed);
    return QStringLiteral("smo-N%1-T%2-%3.csv")
        .arg(FileNamePart(ToQt(run.numberOfChannel)), FileNamePart(ToQt(run.totalTimeOfService)),
             source);
}

void TCountingForm::SaveClick()
{
    const QString name = AskSaveFileName(
        SaveFileQuestion{QStringLiteral("Сохранить как CSV"),
                         QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"), ProposedCsvName()});
    if (!name.isEmpty())
        SaveCsv(name);
}

bool TCountingForm::SaveCsv(const QString& fileName)
{
    const QString failure = SaveWhole(fileName, [this](QIODevice& file) {
        return WriteCsvTable(records_, [&file](std::string_view bytes) {
            return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        });
    });
    if (!failure.isEmpty())
        CurrentPresenter().Show(
            ShownBox{BoxIcon::Error, Application ? Application->Title() : QString(),
                     QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(fileName, failure)});
    return failure.isEmpty();
}

TChannelDiagram* TCountingForm::Diagram() const { return diagram_; }

void TCountingForm::DiagramClick()
{
    if (!diagram_) {
        const char separator = shownRun_.separator;
        const double totalTime = StrToFloat(shownRun_.parameters.totalTimeOfService, separator);
        // A run that did not reach its end steps (an error) is drawn up to T.
        const RunEnding ending = Ending();
        diagram_ =
            new TChannelDiagram(DiagramData::FromRecords(records_, totalTime, separator,
                                                         shownRun_.finished ? &ending : nullptr),
                                this);
        diagram_->setAttribute(Qt::WA_DeleteOnClose);
    }
    diagram_->show();
    diagram_->raise();
    diagram_->activateWindow();
}

QString TCountingForm::RunInfoText() const
{
    const ShownRun& run = shownRun_;
    const RunParameters& p = run.parameters;
    // Field texts stand between guillemets, so that blanks at their ends can be seen.
    auto field = [](const std::string& text) {
        return QStringLiteral("«") + ToQt(text) + QStringLiteral("»");
    };
    QStringList lines;
    lines << QStringLiteral("Начальное значение: %1 (%2)")
                 .arg(run.seed)
                 .arg(run.fixedSeed ? QStringLiteral("задано") : QStringLiteral("от часов"));
    lines << QStringLiteral("Количество каналов: ") + field(p.numberOfChannel);
    lines << QStringLiteral("Общее время обслуживания: ") + field(p.totalTimeOfService);
    lines << QStringLiteral("Интенсивность входящего потока: ") + field(p.lambdaOfComing);
    if (p.ted)
        lines << QStringLiteral("Время обслуживания каждой заявки: ") +
                     field(p.timeOfServicingEachDemand);
    else
        lines << QStringLiteral("Интенсивность обслуживания: ") + field(p.lambdaOfServicing);
    lines
        << (p.manualRndNumbers
                ? QStringLiteral("Случайные числа: вручную, взято %1").arg(run.manualNumbers.size())
                : QStringLiteral("Случайные числа: от генератора"));
    lines << QStringLiteral("Десятичный разделитель: «%1»")
                 .arg(QString::fromLatin1(&run.separator, 1));
    lines << QStringLiteral("Строк в таблице: %1").arg(records_.RowCount());
    if (run.finished) {
        lines << ToQt(RunEndingText(Ending(), TotalTime(), run.separator));
        lines << QStringLiteral("Выполнено заявок: ") + ToQt(IntToStr(run.served));
        lines << QStringLiteral("Отказано: ") + ToQt(IntToStr(run.refused));
    } else {
        lines << QStringLiteral("Прогон прерван ошибкой: заявки не подсчитаны");
    }
    lines << QString();
    lines << QStringLiteral("Ту же таблицу даёт команда:");
    // On lines of its own words, so that the box never breaks an option at its hyphens; the
    // lines, copied together, are still one command for a shell.
    lines << ToQt(FoldedCommand(SmoCliCommandWords(p, run.seed, run.separator, run.manualNumbers),
                                kCommandLineWidth));
    return lines.join(u'\n');
}

QString TCountingForm::RunCommandText() const
{
    const ShownRun& run = shownRun_;
    return ToQt(SmoCliCommand(run.parameters, run.seed, run.separator, run.manualNumbers));
}

double TCountingForm::TotalTime() const
{
    // The text converted when the run read it, or the table would not be on view.
    try {
        return StrToFloat(shownRun_.parameters.totalTimeOfService, shownRun_.separator);
    } catch (const Exception&) {
        return 0;
    }
}

RunEnding TCountingForm::Ending() const
{
    return DescribeRunEnd(records_, shownRun_.end, TotalTime());
}

void TCountingForm::RunInfoClick()
{
    ShownBox box{BoxIcon::None, QStringLiteral("Сведения о прогоне"), RunInfoText(), true};
    box.copyCaption = QStringLiteral("Копировать команду");
    box.copyText = RunCommandText();
    CurrentPresenter().Show(box);
}
