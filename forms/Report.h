// The laboratory's report for handing out: the parameters, the seed and the smo-cli command
// that repeats the job, the table of theory against simulation, the charts and the date, laid
// out on A4 pages and saved as a PDF or printed.
#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QPrinter;
class QTextDocument;

struct ReportChart {
    QString caption;
    QImage image;  // at print size: 1600 px wide or more prints sharp across the page
};

// Every text as it is to be read: numbers already with the separator, captions in Russian.
// Texts are shown as they are, never read as markup.
struct ReportData {
    QString title;
    QList<std::pair<QString, QString>> parameters;  // caption, value
    QString seed;
    QString command;  // the smo-cli command line
    QStringList tableCaptions;
    QList<QStringList> tableRows;
    QList<ReportChart> charts;
    QDate date;
};

// The A4 page of the report: its margins in millimetres, and the charts' height at most.
inline constexpr double kReportMarginMm = 15;
inline constexpr double kReportChartHeightMm = 75;

// The report as a document with its charts as resources, laid out for A4 pages at 96 units
// per inch (a printer scales it to its own). A table of up to about 30 rows and two charts
// take two pages.
std::unique_ptr<QTextDocument> ReportDocument(const ReportData& data);

// Writes the report to `path` as a PDF, whole or not at all (see SaveWhole); the text of the
// failure, or the empty text.
QString SaveReportPdf(const ReportData& data, const QString& path);

// Prints the report on `printer` as set up (the print dialog's choices); A4 unless the user
// chose another paper.
void PrintReport(const ReportData& data, QPrinter& printer);
