// Scene of the analysis window: 200 runs for every channel count from 1 to 8 at a load of
// 3 erlangs, finished, the table under its captions, the chart of the refusal probability with
// the formula beside the simulation's points and intervals, then the transient chart of N = 3.
#include <QAction>
#include <QEventLoop>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "Analysis.h"
#include "Application.h"
#include "BitBtn.h"
#include "Report.h"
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
    // The channels for «P <= 0,2», by the formula and checked by the runs.
    analysis.Target->setText(QStringLiteral("P <= 0,2"));
    analysis.Charts->setCurrentIndex(2);
    shooter.Save(&analysis, "analysis-states");
    analysis.Charts->setCurrentIndex(0);
    analysis.MetricChoice->setCurrentIndex(2);
    shooter.Save(&analysis, "analysis-throughput");
    analysis.MetricChoice->setCurrentIndex(0);
    // A page of the report, for pdftoppm.
    SaveReportPdf(analysis.Report(), shooter.Folder() + QStringLiteral("/analysis-report.pdf"));

    // The arrival rate swept under the Erlang law of 4 phases: the runs on the formula's curve.
    analysis.Target->clear();
    analysis.SweepChoice->setCurrentIndex(1);
    analysis.SweepRange->setText(QStringLiteral("0,5:5#20"));
    analysis.ServiceLaw->setText(QStringLiteral("erlang:4"));
    QTimer::singleShot(0, &analysis, [&analysis] { analysis.StartButton->click(); });
    loop.exec();
    shooter.Save(&analysis, "analysis-sweep-erlang");
    analysis.ServiceLaw->setText(QStringLiteral("hyper:2"));
    QTimer::singleShot(0, &analysis, [&analysis] { analysis.StartButton->click(); });
    loop.exec();
    shooter.Save(&analysis, "analysis-sweep-hyper");
    // The target checked by the runs at N - 1 and N beside the sweep of λ.
    analysis.Target->setText(QStringLiteral("P <= 0,2"));
    QTimer::singleShot(0, &analysis, [&analysis] { analysis.CheckTarget->trigger(); });
    loop.exec();
    shooter.Save(&analysis, "analysis-target-check");
    analysis.Target->clear();
    analysis.SweepChoice->setCurrentIndex(0);
    analysis.ServiceLaw->clear();
    analysis.hide();
    TAnalysisForm::ForgetChoices();
}

SMO_SCENE(AnalysisScene);

}  // namespace
