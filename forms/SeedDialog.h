// The seed dialog: whether the runs seed the generator from the clock (as they always did) or
// with one fixed value, so that a class can be given the same table. Nothing is saved: the
// choice lasts until the program ends.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TSeedDialog;
}

// The fixed seed that every following run uses, or nothing: the clock.
const std::optional<std::int64_t>& ChosenSeed();
void ChooseSeed(std::optional<std::int64_t> seed);
// What seeds the next run: the fixed value, or the calendar seconds.
std::int64_t ProgramSeed();

class TSeedDialog : public QDialog {
    Q_OBJECT
public:
    // `suggested` fills the value field when no value is fixed yet (the seed of the table on
    // view, say).
    explicit TSeedDialog(QWidget* parent = nullptr,
                         std::optional<std::int64_t> suggested = std::nullopt);
    ~TSeedDialog() override;

    QRadioButton* FromClock;
    QRadioButton* Fixed;
    QLineEdit* SeedValue;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // OK: a fixed value must be a whole number within 64 bits; a wrong one is told and the
    // dialog stays open.
    void OkButtonClick();

private:
    void UpdateField();

    Ui::TSeedDialog* ui;
};
