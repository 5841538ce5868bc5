// Scenes of what the results window adds through its table: the context menu over a selection
// of rows, the channels' time diagram (whole, zoomed, and of a run cut short by a draw of 0),
// the run's facts, the whole text of a cell too narrow for it, and the seed dialog of the
// parameters window with the menu item that shows a fixed seed.
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolTip>
#include <cstdio>

#include "ChannelDiagram.h"
#include "CountWin.h"
#include "Dialogs.h"
#include "MainWin.h"
#include "Scenes.h"
#include "SeedDialog.h"
#include "StringGrid.h"

namespace {

constexpr std::int64_t kPicturedSeed = 1700000000;

void ResultsMenuScene(SceneShooter& shooter)
{
    const QString channels = MainForm->NumberOfChannel->text();
    MainForm->NumberOfChannel->setText("3");
    CountingForm->SetRunSources({{}, nullptr, [] { return kPicturedSeed; }});
    CountingForm->show();
    shooter.Settle();

    // Rows 3 to 6 selected, the menu opened over them.
    CountingForm->SG->setFocus();
    CountingForm->SG->Select(1, 2);
    CountingForm->SG->SelectRows(2, 5);
    const QPoint at = CountingForm->SG->CellRect(2, 4).center();
    CountingForm->TableMenu->popup(CountingForm->SG->mapToGlobal(at));
    shooter.Settle();
    shooter.SaveWithPopup(CountingForm, CountingForm->TableMenu, "results-context-menu");
    CountingForm->TableMenu->hide();

    // The diagram of a busier run, so that it shows refusals.
    CountingForm->close();
    const QString lambda = MainForm->LambdaOfComing->text();
    MainForm->LambdaOfComing->setText("1,5");
    CountingForm->show();
    shooter.Settle();
    MainForm->LambdaOfComing->setText(lambda);
    CountingForm->DiagramClick();
    TChannelDiagram* diagram = CountingForm->Diagram();
    diagram->resize(760, 210);
    shooter.Save(diagram, "channel-diagram");
    diagram->Canvas->SetView(10, 2.5);
    shooter.Save(diagram, "channel-diagram-zoomed");
    diagram->close();

    shooter.PhotographBoxes("run-info", [] { CountingForm->RunInfoClick(); });

    CountingForm->close();
    CountingForm->SetRunSources({});
    MainForm->NumberOfChannel->setText(channels);
}

// A run of T = 1000 whose arrival draw of request 81 is 0: it ends at t = 44,61, and so do its
// facts and its diagram, with the mark.
constexpr std::int64_t kCutSeed = 1700000038;

void CutRunScene(SceneShooter& shooter)
{
    const QString time = MainForm->TotalTimeOfService->text();
    const QString channels = MainForm->NumberOfChannel->text();
    const QString lambda = MainForm->LambdaOfComing->text();
    MainForm->TotalTimeOfService->setText("1000");
    MainForm->NumberOfChannel->setText("3");
    MainForm->LambdaOfComing->setText("1,5");
    CountingForm->SetRunSources({{}, nullptr, [] { return kCutSeed; }});
    // The logarithm's report of the draw of 0 is not pictured here.
    RecordingPresenter quiet;
    Presenter* before = &CurrentPresenter();
    SetPresenter(&quiet);
    CountingForm->show();
    shooter.Settle();
    SetPresenter(before == &quiet ? nullptr : before);
    CountingForm->DiagramClick();
    TChannelDiagram* diagram = CountingForm->Diagram();
    diagram->resize(760, 210);
    shooter.Save(diagram, "channel-diagram-cut");
    diagram->close();
    shooter.PhotographBoxes("run-info-cut", [] { CountingForm->RunInfoClick(); });
    CountingForm->close();
    CountingForm->SetRunSources({});
    MainForm->TotalTimeOfService->setText(time);
    MainForm->NumberOfChannel->setText(channels);
    MainForm->LambdaOfComing->setText(lambda);
}

// Arrival times beyond a million do not fit their cells: the pointer resting on one shows it
// whole.
// The seconds of a run of 10 993 requests whose arrival draws are never 0.
constexpr std::int64_t kLongRunSeed = 1700000001;

void NarrowCellScene(SceneShooter& shooter)
{
    const QString time = MainForm->TotalTimeOfService->text();
    const QString lambda = MainForm->LambdaOfComing->text();
    const QString channels = MainForm->NumberOfChannel->text();
    MainForm->TotalTimeOfService->setText("1100000");
    MainForm->LambdaOfComing->setText("0,01");
    MainForm->NumberOfChannel->setText("1");
    MainForm->TED->click();
    CountingForm->SetRunSources({{}, nullptr, [] { return kLongRunSeed; }});
    CountingForm->show();
    shooter.Settle();
    TStringGrid* grid = CountingForm->SG;
    const int row = grid->RowCount() - 3;
    grid->setFocus();
    grid->Select(4, row);
    grid->ScrollToCurrent();
    shooter.Settle();
    const QPoint at = grid->CellRect(4, row).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->mapToGlobal(at));
    QApplication::sendEvent(grid, &help);
    shooter.Settle();
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    if (tip != nullptr)
        shooter.SaveWithPopup(CountingForm, tip, "results-window-tooltip");
    else
        std::fprintf(stderr, "smo-screenshots: no tooltip over the cell\n");
    QToolTip::hideText();
    CountingForm->close();
    CountingForm->SetRunSources({});
    MainForm->TED->click();
    MainForm->TotalTimeOfService->setText(time);
    MainForm->LambdaOfComing->setText(lambda);
    MainForm->NumberOfChannel->setText(channels);
}

void SeedDialogScene(SceneShooter& shooter)
{
    TSeedDialog dialog(MainForm, kPicturedSeed);
    dialog.Fixed->setChecked(true);
    shooter.Save(&dialog, "seed-dialog");
    dialog.hide();

    // With the seed fixed, the File menu says which.
    ChooseSeed(kPicturedSeed);
    MainForm->UpdateSeedItem();
    MainForm->N1->popup(MainForm->MainMenu1->mapToGlobal(
        MainForm->MainMenu1->actionGeometry(MainForm->N1->menuAction()).bottomLeft()));
    shooter.Settle();
    shooter.SaveWithPopup(MainForm, MainForm->N1, "main-window-seed-menu");
    MainForm->N1->hide();
    ChooseSeed(std::nullopt);
    MainForm->UpdateSeedItem();
}

SMO_SCENE(ResultsMenuScene);
SMO_SCENE(CutRunScene);
SMO_SCENE(NarrowCellScene);
SMO_SCENE(SeedDialogScene);

}  // namespace
