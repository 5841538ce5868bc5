// Scene of the analysis window: 200 runs for every channel count from 1 to 8 at a load of
// 3 erlangs, finished, the table under its captions, the chart of the refusal probability with
// the formula beside the simulation's points and intervals, then the transient chart of N = 3.
#include <QEventLoop>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "Analysis.h"
#include "Application.h"
#include "BitBtn.h"
#include "Scenes.h"

namespace {

void AnalysisScene(SceneShooter& shooter)
{
    RunParameters parameters;
    parameters.numberOfChannel = "3";
    parameters.totalTimeOfService = "100";
    parameters.lambdaOfComing = "1,5 ";
    parameters.lambdaOfServicing = "0,5 ";
    TAnalysisForm analysis(parameters, Application->DecimalSeparator());
    // A fixed seed: the picture is the same at every making.
    analysis.SetClock([] { return std::int64_t{1700000000}; });
    analysis.show();
    QEventLoop loop;
    QObject::connect(&analysis, &TAnalysisForm::WorkEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &analysis, [&analysis] { analysis.StartButton->click(); });
    loop.exec();
    shooter.Save(&analysis, "analysis-window");
    analysis.Charts->setCurrentIndex(1);
    shooter.Save(&analysis, "analysis-transient");
    analysis.hide();
}

SMO_SCENE(AnalysisScene);

}  // namespace
