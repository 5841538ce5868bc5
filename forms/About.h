// The About box: the program's title, version and credits beside a small picture; opened
// modally from the parameters window's Help menu and closed by its OK button.
#pragma once

#include <QDialog>
#include <memory>

class QKeyEvent;
class QLabel;
class TBevel;
class TBitBtn;
class TPanel;

namespace Ui {
class TAboutWin;
}

class TAboutWin : public QDialog {
    Q_OBJECT
public:
    explicit TAboutWin(QWidget* parent = nullptr);
    ~TAboutWin() override;

private:
    std::unique_ptr<Ui::TAboutWin> ui;

public:
    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    TBevel* Bevel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    TBevel* Bevel2 = nullptr;
    QLabel* StaticText1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;

protected:
    // There is no cancel button: Esc leaves the box open.
    void keyPressEvent(QKeyEvent* event) override;
};

extern TAboutWin* AboutWin;
