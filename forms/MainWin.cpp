// The parameters window: builds itself from its layout, loads the rate captions, switches the
// service-time fields, checks the parameters and opens the results window.
#include "MainWin.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>
#include <limits>

#include "About.h"
#include "Analysis.h"
#include "Application.h"
#include "BitBtn.h"
#include "CountWin.h"
#include "DataFiles.h"
#include "Dialogs.h"
#include "Glyphs.h"
#include "Help.h"
#include "MaskEdit.h"
#include "ParameterCheck.h"
#include "RunParameters.h"
#include "SeedDialog.h"
#include "TextFile.h"
#include "UpDown.h"
#include "ui_MainWin.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr QSize kClientSize(402, 319);
constexpr QPoint kScreenPosition(223, 109);
constexpr int kChannelsMin = 1;
constexpr int kChannelsMax = 20;
constexpr int kTotalTimeMin = 1;
constexpr int kTotalTimeMax = 100;
const char* const kLambdaFileName = "Lambda.txt";

QString FromModel(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToModel(const QString& text) { return text.toStdString(); }

char CurrentDecimalSeparator() { return Application ? Application->DecimalSeparator() : '.'; }

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    GroupBox2 = ui->GroupBox2;
    TED = ui->TED;
    GroupBox3 = ui->GroupBox3;
    ManualRndNumbes = ui->ManualRndNumbes;
    BitBtn1 = ui->BitBtn1;
    Label3 = ui->Label3;
    Label4 = ui->Label4;
    MainMenu1 = ui->MainMenu1;
    N1 = ui->N1;
    N2 = ui->N2;
    N3 = ui->N3;
    N4 = ui->N4;
    N5 = ui->N5;
    LambdaOfComing = ui->LambdaOfComing;
    TimeOfServicingEachDemand = ui->TimeOfServicingEachDemand;
    LambdaOfServicing = ui->LambdaOfServicing;
    UpDown1 = ui->UpDown1;
    NumberOfChannel = ui->NumberOfChannel;
    TotalTimeOfService = ui->TotalTimeOfService;
    UpDown2 = ui->UpDown2;
    AnalysisMenu = ui->AnalysisMenu;
    CompareWithTheory = ui->CompareWithTheory;
    HelpItem = ui->HelpItem;

    // A single border, a system menu and a minimise button; no maximise, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    centralWidget()->setFixedSize(kClientSize);
    setFixedSize(kClientSize.width(), kClientSize.height() + MainMenu1->sizeHint().height());
    move(kScreenPosition);

    // The rate captions come from a file: shown as they are, never read as markup.
    for (QLabel* label : {Label1, Label2, Label3, Label4}) {
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
    }

    UpDown1->SetRange(kChannelsMin, kChannelsMax);
    UpDown1->SetPosition(1);
    UpDown1->SetAssociate(NumberOfChannel);
    // A number typed beyond the arrows' range is stepped from, as far as a run takes it.
    UpDown1->SetFieldRange(kChannelsMin, kMaxChannels);
    UpDown2->SetRange(kTotalTimeMin, kTotalTimeMax);
    UpDown2->SetPosition(30);
    UpDown2->SetAssociate(TotalTimeOfService);
    UpDown2->SetFieldRange(kTotalTimeMin, std::numeric_limits<int>::max());

    ApplyDecimalSeparator(CurrentDecimalSeparator());
    const QString separator{QChar(CurrentDecimalSeparator())};
    for (TMaskEdit* field : {LambdaOfComing, TimeOfServicingEachDemand, LambdaOfServicing})
        field->SetText(QStringLiteral("0") + separator + QStringLiteral("5 "));
    if (Application)
        connect(Application, &TApplication::DecimalSeparatorChanged, this,
                [this](char separator) { ApplyDecimalSeparator(separator); });

    BitBtn1->SetGlyph(CogwheelsGlyph());
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);

    connect(TED, &QCheckBox::clicked, this, [this] { Guard([this] { TEDClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guard([this] { BitBtn1Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { Guard([this] { N3Click(); }); });
    connect(N4, &QAction::triggered, this, [this] { Guard([this] { N4Click(); }); });
    connect(CompareWithTheory, &QAction::triggered, this,
            [this] { Guard([this] { CompareWithTheoryClick(); }); });
    connect(N5, &QAction::triggered, this, [this] { Guard([this] { N5Click(); }); });
    connect(N1, &QMenu::aboutToShow, this, &TMainForm::UpdateSeedItem);
    connect(HelpItem, &QAction::triggered, this, [this] { Guard([this] { HelpItemClick(); }); });
}

TMainForm::~TMainForm() = default;

void TMainForm::ApplyDecimalSeparator(char separator)
{
    const QString mask = QStringLiteral("9") + QChar(separator) + QStringLiteral("99");
    for (TMaskEdit* field : {LambdaOfComing, TimeOfServicingEachDemand, LambdaOfServicing})
        field->SetEditMask(mask);
}

RunParameters TMainForm::ReadParameters() const
{
    RunParameters parameters;
    parameters.numberOfChannel = ToModel(NumberOfChannel->text());
    parameters.totalTimeOfService = ToModel(TotalTimeOfService->text());
    parameters.lambdaOfComing = ToModel(LambdaOfComing->Text());
    parameters.ted = TED->isChecked();
    parameters.timeOfServicingEachDemand = ToModel(TimeOfServicingEachDemand->Text());
    parameters.lambdaOfServicing = ToModel(LambdaOfServicing->Text());
    parameters.manualRndNumbers = ManualRndNumbes->isChecked();
    return parameters;
}

void TMainForm::SetLabelCaption(QLabel* label, const std::string& caption)
{
    label->setText(FromModel(caption));
    label->adjustSize();
}

void TMainForm::FormCreate()
{
    LambdaCaptions = std::make_unique<std::vector<std::string>>();
    *LambdaCaptions = LoadLines(DataFilePath(kLambdaFileName));
    SetLabelCaption(Label4, LineAt(*LambdaCaptions, 0));
    SetLabelCaption(Label3, LineAt(*LambdaCaptions, 1));
}

void TMainForm::TEDClick()
{
    const bool fixedTime = TED->isChecked();
    TimeOfServicingEachDemand->setEnabled(fixedTime);
    TimeOfServicingEachDemand->SetBorder(fixedTime);
    if (fixedTime)
        FocusWithTextSelected(TimeOfServicingEachDemand);
    LambdaOfServicing->setEnabled(!fixedTime);
    LambdaOfServicing->SetBorder(!fixedTime);
}

bool TMainForm::ParametersPass()
{
    if (const auto refusal = CheckParameters(ReadParameters(), CurrentDecimalSeparator())) {
        ShowMessage(FromModel(*refusal));
        return false;
    }
    return true;
}

void TMainForm::BitBtn1Click()
{
    if (!ParametersPass())
        return;
    CountingForm->exec();
}

void TMainForm::N3Click() { close(); }

void TMainForm::N4Click() { AboutWin->exec(); }

void TMainForm::HelpItemClick()
{
    if (!help_)
        help_ = new THelpForm(this);
    help_->ShowPage(QString::fromLatin1(THelpForm::kContents));
}

void TMainForm::CompareWithTheoryClick()
{
    if (!ParametersPass())
        return;
    // A window of its own for each comparison, beside this one, which stays usable; its threads
    // and figures go with it when it is closed, and with this window at the latest.
    auto* analysis = new TAnalysisForm(ReadParameters(), CurrentDecimalSeparator(), this);
    analysis->setAttribute(Qt::WA_DeleteOnClose);
    analysis->show();
    analysis->raise();
    analysis->activateWindow();
}

void TMainForm::N5Click()
{
    // The seed of the table last shown is offered, so that it can be kept for the next runs.
    std::optional<std::int64_t> shown;
    if (CountingForm && CountingForm->LastRun().laidOut)
        shown = CountingForm->LastRun().seed;
    TSeedDialog dialog(this, shown);
    dialog.exec();
    UpdateSeedItem();
}

void TMainForm::UpdateSeedItem()
{
    // A fixed seed makes every run give the same table; the menu says so before a run does.
    const std::optional<std::int64_t>& seed = ChosenSeed();
    N5->setText(seed ? QStringLiteral("&Начальное значение: %1...").arg(*seed)
                     : QStringLiteral("&Начальное значение..."));
}

void TMainForm::FormClose() { LambdaCaptions.reset(); }

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // At its first showing the window's first field takes the focus with its text selected,
    // so that the first digit typed replaces the channel count instead of joining it.
    if (!event->spontaneous() && !shownBefore_) {
        shownBefore_ = true;
        FocusWithTextSelected(NumberOfChannel);
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    Guard([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}
