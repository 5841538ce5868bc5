// Figures of the results window with a table of 100 000 rows: from the start message to the
// first painted page, one page repainted while scrolling, and the memory the records take.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "Application.h"
#include "ChannelDiagram.h"
#include "CountWin.h"
#include "ScrollBox.h"
#include "StringGrid.h"

namespace {

constexpr int kRows = 100000;
// Random service: one draw for request 1, two for every later one; the next draw finds the
// dialog closed, so the run ends with exactly kRows rows.
constexpr int kDraws = 1 + 2 * (kRows - 1);

// The generator's numbers with the zeros left out (a zero would stop the run early).
class BenchNumbers : public NumberSource {
public:
    void BeginRun() override
    {
        generator_.Seed(1700000000);
        draws_ = 0;
    }
    GivenNumber Draw(bool) override
    {
        if (draws_++ == kDraws)
            return std::nullopt;
        int index = 0;
        while ((index = generator_.NextIndex()) == 0) {
        }
        return index * 0.0001;
    }

private:
    Generator generator_;
    int draws_ = 0;
};

RunParameters ThreeChannelsRandomService()
{
    return RunParameters{.numberOfChannel = "3",
                         .totalTimeOfService = "1000000000",
                         .lambdaOfComing = "5",
                         .lambdaOfServicing = "2",
                         .manualRndNumbers = true};
}

// Notes the grid's paints that come after the run.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(TCountingForm& form) : form_(form) {}
    bool paintedAfterRun = false;
    bool paintedBeforeRun = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (form_.Table().RowCount() == kRows && !form_.Running())
                paintedAfterRun = true;
            else if (!form_.Running())
                paintedBeforeRun = true;
        }
        return false;
    }

private:
    TCountingForm& form_;
};

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// The same with a total time that the 100 000 requests nearly fill (they arrive by about 20 000,
// give or take 63), so that the diagram's axis from 0 to T holds them all, and the run still
// ends with the dialog closed after exactly kRows rows.
RunParameters ThreeChannelsFilledTime()
{
    RunParameters parameters = ThreeChannelsRandomService();
    parameters.totalTimeOfService = "21000";
    return parameters;
}

struct Window {
    TCountingForm form;
    BenchNumbers numbers;
    explicit Window(RunParameters (*parameters)() = ThreeChannelsRandomService)
    {
        form.SetRunSources({parameters, &numbers, [] { return std::int64_t{1000}; }});
    }
    // Shows the window and waits until the page after the run is painted.
    void ShowAndRun(PaintWatch& watch)
    {
        form.SG->installEventFilter(&watch);
        form.show();
        while (!watch.paintedAfterRun)
            QCoreApplication::processEvents();
        form.SG->removeEventFilter(&watch);
    }
};

void BM_StartMessageToFirstPaintedPage(benchmark::State& state)
{
    Window window;
    const std::size_t residentBefore = ResidentBytes();
    bool paintedBeforeRun = false;
    for (auto _ : state) {
        PaintWatch watch(window.form);
        const auto start = std::chrono::steady_clock::now();
        window.ShowAndRun(watch);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        paintedBeforeRun = paintedBeforeRun || watch.paintedBeforeRun;
        window.form.close();
    }
    state.counters["rows"] = window.form.Table().RowCount();
    state.counters["records_MiB"] = double(window.form.Table().MemoryBytes()) / (1 << 20);
    state.counters["rss_growth_MiB"] = double(ResidentBytes() - residentBefore) / (1 << 20);
    state.counters["process_rss_MiB"] = double(ResidentBytes()) / (1 << 20);
    state.counters["painted_before_run"] = paintedBeforeRun;
}
BENCHMARK(BM_StartMessageToFirstPaintedPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One page of the inner area after a move of its bar by a page, painted at once.
void BM_PageRepaintWhileScrolling(benchmark::State& state)
{
    Window window;
    PaintWatch watch(window.form);
    window.ShowAndRun(watch);
    TScrollBox& inner = *window.form.SB2;
    const bool wholeWindow = state.range(0) != 0;
    const int page = inner.verticalScrollBar()->pageStep();
    int position = 0;
    for (auto _ : state) {
        position = (position + page) % (inner.VertRange() - inner.VisibleHeight());
        inner.SetVertPosition(position);
        if (wholeWindow) {
            window.form.SB1->SetHorzPosition(position % 200);
            window.form.repaint();
        } else {
            inner.viewport()->repaint();
        }
    }
    window.form.close();
}
BENCHMARK(BM_PageRepaintWhileScrolling)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"whole_window"})
    ->Unit(benchmark::kMicrosecond);

// The whole table (no row selected) onto the clipboard: captions, then every row.
void BM_CopyWholeTable(benchmark::State& state)
{
    Window window;
    PaintWatch watch(window.form);
    window.ShowAndRun(watch);
    for (auto _ : state) {
        window.form.CopyItem->trigger();
        benchmark::DoNotOptimize(QGuiApplication::clipboard()->text().size());
    }
    state.counters["rows"] = window.form.Table().RowCount();
    state.counters["MiB"] =
        double(QGuiApplication::clipboard()->text().toUtf8().size()) / (1 << 20);
    window.form.close();
}
BENCHMARK(BM_CopyWholeTable)->Unit(benchmark::kMillisecond);

// Notes the first paint of a diagram's canvas.
class CanvasPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<DiagramCanvas*>(object))
            painted = true;
        return false;
    }
};

// From the menu's item to the diagram's first painted canvas: the spans taken from the
// records, the window built and shown, every bar of the run in view.
void BM_DiagramOpen(benchmark::State& state)
{
    Window window(ThreeChannelsFilledTime);
    PaintWatch watch(window.form);
    window.ShowAndRun(watch);
    CanvasPaintWatch canvasWatch;
    QCoreApplication::instance()->installEventFilter(&canvasWatch);
    for (auto _ : state) {
        canvasWatch.painted = false;
        const auto start = std::chrono::steady_clock::now();
        window.form.DiagramItem->trigger();
        while (!canvasWatch.painted)
            QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        delete window.form.Diagram();
    }
    QCoreApplication::instance()->removeEventFilter(&canvasWatch);
    state.counters["rows"] = window.form.Table().RowCount();
    window.form.close();
}
BENCHMARK(BM_DiagramOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One frame while zooming (a wheel notch in, then out again, around a point) or moving (a
// twentieth of the view), repainted at once; at the whole run's view (every bar in view, the
// worst) and at a tenth of it.
void BM_DiagramFrame(benchmark::State& state)
{
    Window window(ThreeChannelsFilledTime);
    PaintWatch watch(window.form);
    window.ShowAndRun(watch);
    window.form.DiagramItem->trigger();
    TChannelDiagram& diagram = *window.form.Diagram();
    diagram.resize(1200, 400);
    QCoreApplication::processEvents();
    DiagramCanvas& canvas = *diagram.Canvas;
    const bool moving = state.range(0) != 0;
    const double total = diagram.Data().totalTime;
    canvas.SetView(0, total / double(state.range(1)));
    const double x = canvas.PlotRect().center().x();
    int frame = 0;
    for (auto _ : state) {
        if (moving) {
            const double step = canvas.ViewSpan() / 20;
            const double start = canvas.ViewStart() + step;
            canvas.SetView(start + canvas.ViewSpan() > total ? 0 : start, canvas.ViewSpan());
        } else {
            canvas.ZoomAround(x, frame++ % 2 == 0 ? 0.8 : 1 / 0.8);
        }
        canvas.repaint();
    }
    std::size_t bars = 0;
    for (const auto& lane : diagram.Data().lanes)
        bars += lane.size();
    state.counters["bars"] = double(bars);
    state.counters["refusals"] = double(diagram.Data().refused.size());
    window.form.close();
}
BENCHMARK(BM_DiagramFrame)
    ->Args({0, 1})
    ->Args({0, 10})
    ->Args({1, 1})
    ->Args({1, 10})
    ->ArgNames({"moving", "part"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.Initialize();
    application.SetDecimalSeparatorSource([] { return ','; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
