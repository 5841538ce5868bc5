// The frame every chart of the analysis window shares: its font, the legend below, a white
// plot without rounded corners, narrow margins, and numbers with the decimal separator.
#pragma once

class QChart;
class QFont;

// A new chart in that style; its caller, or the view it is set on, owns it.
QChart* NewStyledChart(const QFont& font, char decimalSeparator);
