// The laboratory's report: its PDF read back as text (every caption, value and cell, markup
// shown as typed), its pages (A4, at most two), its time, the printer's way, a failed save.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include "Report.h"

namespace {

// What the analysis window would hand over after a sweep of the arrival rate: 20 points.
ReportData SweepReport()
{
    ReportData data;
    data.title = QStringLiteral("СМО с отказами: сравнение с теорией");
    data.parameters = {
        {QStringLiteral("Число каналов N"), QStringLiteral("3")},
        {QStringLiteral("Время T"), QStringLiteral("100")},
        {QStringLiteral("Интенсивность обслуживания μ"), QStringLiteral("0,5")},
        {QStringLiteral("Прогонов"), QStringLiteral("200")},
        {QStringLiteral("Закон обслуживания"), QStringLiteral("erlang:4 <b>&amp;")},
    };
    data.seed = QStringLiteral("1700000000");
    data.command = QStringLiteral(
        "smo-cli --replications 200 --seed 1700000000 --sweep "
        "arrival-rate=0,5:5#20 --time 100 --service-rate 0,5 "
        "--channels 3 --service-law erlang:4 --format json");
    data.tableCaptions = {QStringLiteral("λ"), QStringLiteral("P, теория"),
                          QStringLiteral("P, оценка по прогонам"), QStringLiteral("от"),
                          QStringLiteral("до")};
    for (int i = 0; i < 20; ++i) {
        const QString x = QString::number(0.5 + i * 4.5 / 19, 'f', 4).replace(u'.', u',');
        QStringList row = {x};
        for (int column = 1; column <= 4; ++column)
            row << QStringLiteral("0,%1").arg(column * 1000 + i);
        data.tableRows.append(row);
    }
    for (const char* caption : {"Вероятность отказа P", "Вероятности состояний"}) {
        QImage image(1800, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::blue, 6));
        painter.drawLine(100, 800, 1700, 100);
        data.charts.append({QString::fromUtf8(caption), image});
    }
    data.date = QDate(2026, 12, 31);
    return data;
}

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF in reading order, its blanks and line breaks made single blanks, so that
// a cell or a command broken over lines still reads whole.
QString PdfText(const QString& path)
{
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")})
        .simplified();
}

int PdfPages(const QString& path, QString* pageSize)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    int pages = 0;
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Page size:")))
            *pageSize = line.mid(10).trimmed();
    }
    return pages;
}

void ExpectWholeReport(const QString& text, const ReportData& data)
{
    QStringList expected = {data.title, QStringLiteral("Дата: 31.12.2026"),
                            QStringLiteral("Начальное значение: 1700000000"), data.command};
    for (const auto& [caption, value] : data.parameters)
        expected << caption << value;
    expected << data.tableCaptions;
    for (const QStringList& row : data.tableRows)
        expected << row.join(u' ');
    for (const ReportChart& chart : data.charts)
        expected << chart.caption;
    for (const QString& piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString();
}

TEST(ReportTest, PdfHoldsEveryTextOnTwoA4Pages)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("отчёт.pdf"));
    const ReportData data = SweepReport();
    // Its speed is the benchmark's (bench/windows/ReportBench.cpp), not a test's.
    ASSERT_EQ(SaveReportPdf(data, path), QString());
    ExpectWholeReport(PdfText(path), data);
    QString pageSize;
    const int pages = PdfPages(path, &pageSize);
    EXPECT_GE(pages, 1);
    EXPECT_LE(pages, 2);
    EXPECT_TRUE(pageSize.contains(QStringLiteral("(A4)"))) << pageSize.toStdString();
    // The text of a parameter is shown as typed, not read as markup.
    EXPECT_TRUE(PdfText(path).contains(QStringLiteral("erlang:4 <b>&amp;")));
}

TEST(ReportTest, PrinterGetsTheSameReport)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const ReportData data = SweepReport();
    PrintReport(data, printer);
    ExpectWholeReport(PdfText(path), data);
    QString pageSize;
    EXPECT_LE(PdfPages(path, &pageSize), 2);
}

TEST(ReportTest, FailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("нет/отчёт.pdf"));
    EXPECT_NE(SaveReportPdf(SweepReport(), path), QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ReportTest, ChartsKeepTheirShapeWithinTheirRoom)
{
    // A tall chart is narrowed to its room, a wide one takes the text width; both keep their
    // proportions, and the document holds each at full resolution.
    ReportData data = SweepReport();
    data.charts = {{QStringLiteral("узкий"), QImage(600, 1200, QImage::Format_RGB32)},
                   {QStringLiteral("широкий"), QImage(2000, 500, QImage::Format_RGB32)}};
    const auto document = ReportDocument(data);
    const QString html = document->toHtml();
    const double mm = 96 / 25.4;
    const int room = qRound(kReportChartHeightMm * mm);
    EXPECT_TRUE(html.contains(
        QStringLiteral("width=\"%1\" height=\"%2\"").arg(qRound(room / 2.0)).arg(room)))
        << html.toStdString();
    const int text = qRound((210 - 2 * kReportMarginMm) * mm);
    EXPECT_TRUE(html.contains(
        QStringLiteral("width=\"%1\" height=\"%2\"").arg(text).arg(qRound(text / 4.0))))
        << html.toStdString();
    const QUrl first(QStringLiteral("chart0"));
    const QImage kept = document->resource(QTextDocument::ImageResource, first).value<QImage>();
    EXPECT_EQ(kept.size(), QSize(600, 1200));
}

}  // namespace
