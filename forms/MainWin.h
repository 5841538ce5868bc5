// The parameters window, the program's main window: the seven run parameters in their
// controls, the start button with its checks, the menu, and the rate captions of "Lambda.txt".
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <string>
#include <vector>

#include "BitBtn.h"
#include "MaskEdit.h"
#include "Run.h"
#include "UpDown.h"

class QCloseEvent;
class QShowEvent;

class THelpForm;

namespace Ui {
class TMainForm;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

private:
    std::unique_ptr<Ui::TMainForm> ui;

public:
    // The controls of the layout, which a run and the other windows read through MainForm.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* TED = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* ManualRndNumbes = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;
    QMenu* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;  // "&Начальное значение...": the seed of the following runs
    TMaskEdit* LambdaOfComing = nullptr;
    TMaskEdit* TimeOfServicingEachDemand = nullptr;
    TMaskEdit* LambdaOfServicing = nullptr;
    TUpDown* UpDown1 = nullptr;
    QLineEdit* NumberOfChannel = nullptr;
    QLineEdit* TotalTimeOfService = nullptr;
    TUpDown* UpDown2 = nullptr;

    // The menu "&Анализ" between "&Файл" and "&Помощь": its one item compares with the theory.
    QMenu* AnalysisMenu = nullptr;
    QAction* CompareWithTheory = nullptr;
    // "&Справка" (F1) in "&Помощь", above "&О программе": the help window, made at first use.
    QAction* HelpItem = nullptr;
    THelpForm* HelpWindow() const { return help_; }

    // The seven run parameters as the controls hold them at this moment.
    RunParameters ReadParameters() const;

    // Handlers, named after their control and event.
    void TEDClick();
    void BitBtn1Click();
    void N3Click();
    void N4Click();
    void N5Click();
    // The seed item's text: the fixed seed in it, while one is chosen.
    void UpdateSeedItem();
    void FormCreate();
    void FormClose();
    // The start button's checks, then a new analysis window with the fields' texts.
    void CompareWithTheoryClick();
    void HelpItemClick();

    // The lines of "Lambda.txt" while the window holds them: from FormCreate to FormClose.
    const std::vector<std::string>* LambdaCaptionLines() const { return LambdaCaptions.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The rate fields carry the locale's decimal separator as their fixed literal.
    void ApplyDecimalSeparator(char separator);
    void SetLabelCaption(QLabel* label, const std::string& caption);
    // The start button's checks of the fields as they are: the first refusal is shown and
    // false returned.
    bool ParametersPass();

    std::unique_ptr<std::vector<std::string>> LambdaCaptions;
    bool shownBefore_ = false;
    THelpForm* help_ = nullptr;  // a child of the window, gone with it
};

extern TMainForm* MainForm;
