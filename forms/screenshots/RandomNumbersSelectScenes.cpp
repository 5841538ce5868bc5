// Scene of the manual random-number dialog: a run by hand waits for its third number, the user
// has picked a line of "rndnum.txt", and the results window behind shows the rows so far.
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <deque>
#include <functional>

#include "BitBtn.h"
#include "CountWin.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"
#include "Scenes.h"

namespace {

// A press on a line of the list, as the user makes it.
void Pick(int row)
{
    RndNumbers->RndNumList->setCurrentIndex(RndNumbers->RndNumList->model()->index(row, 0));
    RndNumbers->RndNumListMouseDown();
}

void ManualDialogScene(SceneShooter& shooter)
{
    const QString channels = MainForm->NumberOfChannel->text();
    MainForm->NumberOfChannel->setText("2");
    MainForm->ManualRndNumbes->setChecked(true);

    // What the user does, one step each time the run's wait lets the event loop turn.
    std::deque<std::function<void()>> steps = {
        [] {
            Pick(3);
            RndNumbers->BitBtn1->click();
        },
        [] {
            Pick(0);
            RndNumbers->BitBtn1->click();
        },
        [] {
            Pick(1);
            RndNumbers->BitBtn1->click();
        },
        [] { Pick(5); },
        [&shooter] {
            shooter.Save(RndNumbers, "manual-dialog");
            shooter.Save(CountingForm, "results-window-by-hand");
        },
        [] { RndNumbers->close(); },  // the run is broken off
    };
    QTimer user;
    user.setInterval(0);
    bool busy = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (busy || !RndNumbers->isVisible() || steps.empty())
            return;
        busy = true;
        std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        busy = false;
    });
    user.start();

    CountingForm->show();  // its start message begins the run
    shooter.Settle();
    user.stop();
    CountingForm->close();

    MainForm->ManualRndNumbes->setChecked(false);
    MainForm->NumberOfChannel->setText(channels);
}

SMO_SCENE(ManualDialogScene);

}  // namespace
