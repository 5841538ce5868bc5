// The report as one rich-text document, with every text escaped, printed through the paged
// device of a PDF writer or of a printer.
#include "Report.h"

#include <QBuffer>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include "FileSave.h"

namespace {

const QStringList kReportFontFamilies = {"Liberation Sans", "DejaVu Sans", "Sans Serif"};
const QStringList kCommandFontFamilies = {"Liberation Mono", "DejaVu Sans Mono", "Monospace"};
constexpr int kReportFontPoints = 10;
// The characters of a command's line: within the text width in the monospaced font.
constexpr int kCommandColumns = 78;
// The document is laid out at 96 units per inch, whatever the device: the printer scales it.
constexpr double kLayoutUnitsPerMm = 96 / 25.4;
// What the PDF is drawn at: the charts keep their print resolution.
constexpr int kPdfResolution = 300;

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The command in lines of at most kCommandColumns characters, broken only at blanks outside
// quotes: a line broken by the layout itself may fall inside an option ("-" and "-separator"),
// which neither a reader nor a text extractor takes back as one word.
QString CommandLines(const QString& command)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (QChar c : command) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u' ' && !quoted) {
            words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    words << word;
    QStringList lines;
    QString line;
    for (const QString& next : words) {
        if (!line.isEmpty() && line.size() + 1 + next.size() > kCommandColumns) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + next;
    }
    lines << line;
    return lines.join(u'\n');
}

QString ChartResource(int index) { return QStringLiteral("chart%1").arg(index); }

QString Html(const ReportData& data)
{
    const double textWidth = (210 - 2 * kReportMarginMm) * kLayoutUnitsPerMm;
    const double chartHeight = kReportChartHeightMm * kLayoutUnitsPerMm;
    QString html;
    html += QStringLiteral("<h2>%1</h2>").arg(Escaped(data.title));
    html += QStringLiteral("<p>Дата: %1</p>").arg(data.date.toString(QStringLiteral("dd.MM.yyyy")));

    html += QStringLiteral(
        "<h3>Параметры</h3>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    for (const auto& [caption, value] : data.parameters)
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(Escaped(caption), Escaped(value));
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>Начальное значение: %1</p>").arg(Escaped(data.seed));
    html += QStringLiteral(
                "<p>Команда smo-cli, которая повторяет расчёт:</p>"
                "<pre style=\"font-family: '%1'\">%2</pre>")
                .arg(kCommandFontFamilies.first(), Escaped(CommandLines(data.command)));

    if (!data.tableCaptions.isEmpty()) {
        // The whole text width: the captions of many columns wrap the less.
        html += QStringLiteral(
            "<h3>Теория и моделирование</h3>"
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
            "width=\"100%\"><tr>");
        for (const QString& caption : data.tableCaptions)
            html += QStringLiteral("<th>%1</th>").arg(Escaped(caption));
        html += QStringLiteral("</tr>");
        for (const QStringList& row : data.tableRows) {
            html += QStringLiteral("<tr>");
            for (const QString& cell : row)
                html += QStringLiteral("<td align=\"right\">%1</td>").arg(Escaped(cell));
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }

    for (int i = 0; i < data.charts.size(); ++i) {
        const QImage& image = data.charts[i].image;
        if (image.isNull())
            continue;
        // The whole text width, or less where the chart would be taller than its room.
        double width = textWidth;
        double height = width * image.height() / image.width();
        if (height > chartHeight) {
            width *= chartHeight / height;
            height = chartHeight;
        }
        html += QStringLiteral(
                    "<p align=\"center\"><img src=\"%1\" width=\"%2\" height=\"%3\">"
                    "</p><p align=\"center\">%4</p>")
                    .arg(ChartResource(i))
                    .arg(qRound(width))
                    .arg(qRound(height))
                    .arg(Escaped(data.charts[i].caption));
    }
    return html;
}

QPageLayout A4Layout()
{
    const QMarginsF margins(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm);
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}

}  // namespace

std::unique_ptr<QTextDocument> ReportDocument(const ReportData& data)
{
    auto document = std::make_unique<QTextDocument>();
    QFont font;
    font.setFamilies(kReportFontFamilies);
    font.setPointSize(kReportFontPoints);
    document->setDefaultFont(font);
    for (int i = 0; i < data.charts.size(); ++i)
        document->addResource(QTextDocument::ImageResource, QUrl(ChartResource(i)),
                              data.charts[i].image);
    document->setHtml(Html(data));
    const QSizeF page(210 - 2 * kReportMarginMm, 297 - 2 * kReportMarginMm);
    document->setPageSize(page * kLayoutUnitsPerMm);
    return document;
}

QString SaveReportPdf(const ReportData& data, const QString& path)
{
    // Made in memory first: the writer says nothing of a failed write, the file's count does.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        const std::unique_ptr<QTextDocument> document = ReportDocument(data);
        QPdfWriter writer(&pdf);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(A4Layout());
        writer.setTitle(data.title);
        writer.setCreator(QStringLiteral("smo"));
        document->print(&writer);
    }
    const QByteArray& bytes = pdf.data();
    return SaveWhole(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

void PrintReport(const ReportData& data, QPrinter& printer)
{
    ReportDocument(data)->print(&printer);
}
