// The results window: hosts one run of the model, shows its table under a header that captions
// every column, and the counts of served and refused requests.
#pragma once

#include <QDialog>

namespace Ui {
class TCountingForm;
}

class TCountingForm : public QDialog {
    Q_OBJECT
public:
    explicit TCountingForm(QWidget* parent = nullptr);
    ~TCountingForm() override;

private:
    Ui::TCountingForm* ui;
};

extern TCountingForm* CountingForm;
