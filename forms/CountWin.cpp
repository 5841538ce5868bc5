// The results window: its layout, the start of a run and the frame of the table.
#include "CountWin.h"

#include "ui_CountWin.h"

TCountingForm* CountingForm = nullptr;

TCountingForm::TCountingForm(QWidget* parent) : QDialog(parent), ui(new Ui::TCountingForm)
{
    ui->setupUi(this);
}

TCountingForm::~TCountingForm()
{
    delete ui;
}
