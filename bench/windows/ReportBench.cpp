// The laboratory's report saved as a PDF: two pages with a table of 20 rows and two charts
// at print size, made and written whole.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "Report.h"

namespace {

// Builds the same report on each call: the seed, the date and the cell texts are constants, so
// runs save equal contents.
ReportData TwoPageReport()
{
    ReportData data;
    data.title = QStringLiteral("СМО с отказами: сравнение с теорией");
    data.parameters = {{QStringLiteral("Число каналов N"), QStringLiteral("3")},
                       {QStringLiteral("Время T"), QStringLiteral("100")}};
    data.seed = QStringLiteral("1700000000");
    data.command = QStringLiteral("smo-cli --replications 200 --seed 1700000000");
    data.tableCaptions = {QStringLiteral("λ"), QStringLiteral("P, теория"),
                          QStringLiteral("P, оценка"), QStringLiteral("от"), QStringLiteral("до")};
    // Each row has five cells, one for each caption above.
    for (int i = 0; i < 20; ++i)
        data.tableRows.append({QString::number(i), QStringLiteral("0,1000"),
                               QStringLiteral("0,1010"), QStringLiteral("0,0900"),
                               QStringLiteral("0,1100")});
    for (int i = 0; i < 2; ++i) {
        QImage image(1800, 900, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the background is filled before the line is
        // drawn.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawLine(100, 800, 1700, 100);
        // Captions count from 1: i = 0 gives "График 1".
        data.charts.append({QStringLiteral("График %1").arg(i + 1), image});
    }
    data.date = QDate(2026, 12, 31);
    return data;
}

void BM_SaveReportPdf(benchmark::State& state)
{
    // Built once, outside the loop, so the figure covers the saving and not the drawing of the
    // charts.
    const ReportData data = TwoPageReport();
    const QString path = QDir::temp().filePath(QStringLiteral("smo-report-bench.pdf"));
    // An empty result counts as success and any text as a failure. Every iteration saves to the
    // same path, which leaves a single file to remove afterwards.
    for (auto _ : state)
        if (!SaveReportPdf(data, path).isEmpty())
            state.SkipWithError("the PDF could not be saved");
    QFile::remove(path);
}
BENCHMARK(BM_SaveReportPdf)->Unit(benchmark::kMillisecond);

}  // namespace
