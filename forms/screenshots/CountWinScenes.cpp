// Scenes of the results window: a finished run of three channels with random service, as it
// comes up and scrolled to its stop row and last columns.
#include <QCoreApplication>
#include <QLineEdit>

#include "CountWin.h"
#include "MainWin.h"
#include "Scenes.h"
#include "ScrollBox.h"

namespace {

// The seed of the pictured run, so that the pictures stay the same from one build to the next.
constexpr std::int64_t kPicturedSeed = 1700000000;

void FinishedRunScene(SceneShooter& shooter)
{
    const QString channels = MainForm->NumberOfChannel->text();
    MainForm->NumberOfChannel->setText("3");
    // The parameters come from the parameters window as they stand; only the seed is fixed.
    CountingForm->SetRunSources({{}, nullptr, [] { return kPicturedSeed; }});
    CountingForm->show();
    shooter.Settle();
    shooter.Save(CountingForm, "results-window");

    CountingForm->SB1->SetHorzPosition(CountingForm->SB1->HorzRange());
    CountingForm->SB2->SetVertPosition(CountingForm->SB2->VertRange());
    shooter.Save(CountingForm, "results-window-scrolled");

    CountingForm->close();
    CountingForm->SetRunSources({});
    MainForm->NumberOfChannel->setText(channels);
}

SMO_SCENE(FinishedRunScene);

}  // namespace
