// The analysis window's charts made alike in one place.
#include "ChartStyle.h"

#include <QChart>
#include <QFont>
#include <QLocale>

QChart* NewStyledChart(const QFont& font, char decimalSeparator)
{
    auto* chart = new QChart();
    chart->setFont(font);
    chart->legend()->setFont(font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The axes' numbers with the separator of the other numbers.
    chart->setLocalizeNumbers(true);
    QLocale locale =
        decimalSeparator == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(locale);
    return chart;
}
