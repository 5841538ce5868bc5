// Scenes of what the results window adds through its table: the context menu over a selection
// of rows, the channels' time diagram (whole and zoomed), the run's facts, and the seed dialog
// of the parameters window.
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "ChannelDiagram.h"
#include "CountWin.h"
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

void SeedDialogScene(SceneShooter& shooter)
{
    TSeedDialog dialog(MainForm, kPicturedSeed);
    dialog.Fixed->setChecked(true);
    shooter.Save(&dialog, "seed-dialog");
    dialog.hide();
}

SMO_SCENE(ResultsMenuScene);
SMO_SCENE(SeedDialogScene);

}  // namespace
