// smo-wait-cpu: processor time of a run waiting 10 s for a number given by hand: the program's blocking wait
// against a wait that turns the event loop without pause.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "Application.h"
#include "Dialogs.h"
#include "RandomNumbersSelect.h"

static double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv)
{
    const bool polling = argc > 1 && std::strcmp(argv[1], "poll") == 0;
    const int waitMs = argc > 2 ? std::atoi(argv[2]) : 10000;
    TApplication app(argc, argv);
    app.Initialize();
    RecordingPresenter boxes;  // no rndnum.txt needed
    SetPresenter(&boxes);
    TRndNumbers dialog;
    RndNumbers = &dialog;
    QDialog host;  // stands for the modal results window that hosts the run
    double cpu = 0, wall = 0;
    QTimer::singleShot(0, &host, [&] {
        ManualNumberSource().BeginRun();
        // The user closes the dialog after the wait.
        QTimer::singleShot(waitMs, Qt::PreciseTimer, &dialog, [&] { dialog.close(); });
        QElapsedTimer clock;
        clock.start();
        const double before = CpuSeconds();
        if (polling) {
            dialog.show();
            for (;;) {
                QCoreApplication::processEvents();
                if (NumberAccepted || ManualInputClosed)
                    break;
            }
        } else {
            ManualNumberSource().Draw(true);
        }
        cpu = CpuSeconds() - before;
        wall = clock.elapsed() / 1000.0;
        host.accept();
    });
    host.exec();
    std::printf("%s wait: %.2f s of waiting, %.3f s of processor time\n",
                polling ? "polling" : "blocking", wall, cpu);
    RndNumbers = nullptr;
    SetPresenter(nullptr);
    return 0;
}
