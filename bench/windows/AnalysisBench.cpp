// smo-bench-analysis [presses] [runs] [first:last | PARAM=RANGE] [defaults]: the analysis
// window's job pressed again and again (default ten presses of 200 runs for every channel count
// from 1 to 8 at T = 1000, lambda = 10, mu = 4, on all processors). PARAM=RANGE sweeps another
// parameter instead ("arrival-rate=0,5:5#20": lambda, 20 points); "defaults" takes the
// parameters window's start-up texts (N = 1, T = 30, lambda = mu = 0,5). For every press: the
// wall time from the press to the job's end, the latest that a 10 ms timer of the window's
// thread fired meanwhile (how long the window left an event waiting), and the resident memory
// after it.
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Analysis.h"
#include "Application.h"
#include "BitBtn.h"
#include "Dialogs.h"

namespace {

constexpr int kTickMs = 10;

// The resident set of this process in KiB, from /proc/self/status.
long ResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int presses = argc > 1 ? std::atoi(argv[1]) : 10;
    const QString runs = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("200");
    const QString range = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("1:8");

    TApplication application(argc, argv);
    application.Initialize();
    RecordingPresenter boxes;
    SetPresenter(&boxes);

    RunParameters parameters;
    parameters.numberOfChannel = "3";
    parameters.totalTimeOfService = "1000";
    parameters.lambdaOfComing = "10,00";
    parameters.lambdaOfServicing = "4,00";
    if (argc > 4 && QString::fromLocal8Bit(argv[4]) == QStringLiteral("defaults")) {
        parameters.numberOfChannel = "1";
        parameters.totalTimeOfService = "30";
        parameters.lambdaOfComing = "0,5 ";
        parameters.lambdaOfServicing = "0,5 ";
    }
    TAnalysisForm analysis(parameters, ',');
    analysis.SetClock([] { return std::int64_t{1700000000}; });
    analysis.Runs->setText(runs);
    // The sweep's names in the order of the window's list.
    const QStringList swept = {QString(), QStringLiteral("arrival-rate"),
                               QStringLiteral("service-rate"), QStringLiteral("service-time"),
                               QStringLiteral("time")};
    const int sweptIndex = range.contains(u'=') ? swept.indexOf(range.section(u'=', 0, 0)) : 0;
    if (sweptIndex > 0) {
        analysis.SweepChoice->setCurrentIndex(sweptIndex);
        analysis.SweepRange->setText(range.section(u'=', 1));
    } else {
        analysis.FirstChannels->setText(range.section(u':', 0, 0));
        analysis.LastChannels->setText(range.section(u':', 1, 1));
    }
    analysis.show();

    // A timer of the window's thread: how late each tick comes is how long an event waited.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 worstLateness = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(kTickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstLateness = std::max(worstLateness, now - lastTick - kTickMs);
        lastTick = now;
    });

    std::printf("press  wall s  worst lateness ms  resident MiB\n");
    for (int press = 1; press <= presses; ++press) {
        QEventLoop loop;
        QObject::connect(&analysis, &TAnalysisForm::WorkEnded, &loop, &QEventLoop::quit);
        worstLateness = 0;
        QElapsedTimer wall;
        QTimer::singleShot(0, &analysis, [&] {
            lastTick = clock.elapsed();
            ticks.start();
            wall.start();
            analysis.StartButton->click();
        });
        loop.exec();
        const double seconds = wall.nsecsElapsed() / 1e9;
        ticks.stop();
        std::printf("%5d  %6.3f  %17lld  %12.1f\n", press, seconds,
                    static_cast<long long>(worstLateness), ResidentKib() / 1024.0);
    }
    SetPresenter(nullptr);
    return boxes.shown.empty() ? 0 : 1;
}
