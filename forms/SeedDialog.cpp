// The seed dialog and the program's choice of seed.
#include "SeedDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <charconv>

#include "Dialogs.h"
#include "Random.h"
#include "ui_SeedDialog.h"

namespace {

// Empty stands for the clock. The value belongs to the process, not to a dialog, so a new dialog
// opens on the choice the last accepted one stored.
std::optional<std::int64_t> chosenSeed;

constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

std::optional<std::int64_t> ParseSeed(const QString& text)
{
    // Blanks around the number are dropped here because from_chars skips none; it also refuses a
    // leading plus, so " -5 " parses and "+5" does not.
    const std::string digits = text.trimmed().toStdString();
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // The stop check refuses trailing text such as "12x", where from_chars alone would succeed
    // with 12; a number beyond 64 bits comes back as an error.
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

}  // namespace

const std::optional<std::int64_t>& ChosenSeed() { return chosenSeed; }

void ChooseSeed(std::optional<std::int64_t> seed) { chosenSeed = seed; }

std::int64_t ProgramSeed() { return chosenSeed ? *chosenSeed : CalendarSeconds(); }

TSeedDialog::TSeedDialog(QWidget* parent, std::optional<std::int64_t> suggested)
    : QDialog(parent, kFrame), ui(new Ui::TSeedDialog)
{
    ui->setupUi(this);
    FromClock = ui->FromClock;
    Fixed = ui->Fixed;
    SeedValue = ui->SeedValue;
    OkButton = ui->OkButton;
    CancelButton = ui->CancelButton;
    setFixedSize(size());

    // A seed already fixed wins over the suggestion. A suggestion only fills the field: the clock
    // stays checked until the user turns to the fixed value.
    const std::optional<std::int64_t> value = chosenSeed ? chosenSeed : suggested;
    (chosenSeed ? Fixed : FromClock)->setChecked(true);
    if (value)
        SeedValue->setText(QString::number(*value));
    // Called by hand, since the toggled signal is connected only below and the setChecked above
    // reaches no handler.
    UpdateField();

    connect(Fixed, &QRadioButton::toggled, this, [this] { UpdateField(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TSeedDialog::~TSeedDialog() { delete ui; }

void TSeedDialog::UpdateField()
{
    SeedValue->setEnabled(Fixed->isChecked());
    if (Fixed->isChecked())
        SeedValue->setFocus();
}

void TSeedDialog::OkButtonClick()
{
    // The field is not parsed on this path, so a malformed text left in it cannot keep the dialog
    // open.
    if (FromClock->isChecked()) {
        ChooseSeed(std::nullopt);
        accept();
        return;
    }
    const std::optional<std::int64_t> value = ParseSeed(SeedValue->text());
    if (!value) {
        ShowMessage(
            QStringLiteral("Введите целое число от -9223372036854775808 до 9223372036854775807"));
        SeedValue->setFocus();
        return;
    }
    // Reached only with a parsed value; a refused text or Cancel leaves the earlier choice as it
    // was.
    ChooseSeed(value);
    accept();
}
