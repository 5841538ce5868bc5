// Figures of the manual dialog with the largest "rndnum.txt" it reads (16 MiB): from the show
// to the painted list, and the memory the list takes, for a file of empty lines (16 777 216
// lines) and one of numbers.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <unistd.h>

#include "RandomNumbersSelect.h"

namespace {

// The file is filled to exactly this size, and both kinds of line divide it evenly.
constexpr qint64 kFileBytes = qint64{16} << 20;

std::size_t ResidentBytesNow()
{
    // The first two fields of statm count memory pages, total and then resident, so the second is
    // multiplied by the page size to give bytes.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Once set, the flag stays set for the life of the object; returning false lets the
        // viewport still handle its paint.
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void BM_ShowSixteenMebibyteNumbersFile(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString previous = QDir::currentPath();
    // The numbers file is created under a relative name, so the directory has to change before the
    // file is opened. It is changed back at the end, while the temporary directory still exists.
    QDir::setCurrent(directory.path());
    {
        // A line of numbers is 8 bytes and an empty one 1 byte, so a block is exactly 1 MiB: 131
        // 072 or 1 048 576 lines. Sixteen blocks fill the file, and the write after the loop then
        // adds nothing.
        const QByteArray line = state.range(0) != 0 ? QByteArray("0,1234\r\n") : QByteArray("\n");
        QFile file("rndnum.txt");
        file.open(QIODevice::WriteOnly);
        const QByteArray block = line.repeated(int((1 << 20) / line.size()));
        qint64 written = 0;
        while (written + block.size() <= kFileBytes)
            written += file.write(block);
        written += file.write(line.repeated(int((kFileBytes - written) / line.size())));
    }
    // Taken before the dialog is built, so the growth also counts what its constructor allocates.
    const std::size_t residentBefore = ResidentBytesNow();
    TRndNumbers dialog;
    for (auto _ : state) {
        PaintSeen seen;
        dialog.RndNumList->viewport()->installEventFilter(&seen);
        const auto start = std::chrono::steady_clock::now();
        dialog.show();
        while (!seen.painted)
            QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        dialog.RndNumList->viewport()->removeEventFilter(&seen);
        // One dialog serves all iterations; hiding it lets the next show bring a new paint, and
        // falls outside the measured time.
        dialog.hide();
    }
    state.counters["rss_growth_MiB"] = double(ResidentBytesNow() - residentBefore) / (1 << 20);
    state.counters["process_rss_MiB"] = double(ResidentBytesNow()) / (1 << 20);
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ShowSixteenMebibyteNumbersFile)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"numbers"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
