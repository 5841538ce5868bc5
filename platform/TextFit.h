// Fitting a label's text into its designed box: where the font a layout asks for is wider or
// taller on this system than the text's box allows, the text is set in a smaller size.
#pragma once

class QLabel;

// The smallest pixel size the fitting goes down to.
inline constexpr int kSmallestFittedPixels = 7;

// True when the label's text, in the label's font, fits its contents rectangle: wrapped lines
// when the label wraps, otherwise one line whose glyphs stay inside the box.
bool TextFitsBox(const QLabel* label);

// Lowers the font's pixel size one step at a time until TextFitsBox holds (or the smallest
// size is reached); a text that fits keeps its font. Returns the pixel size in use.
int FitFontToBox(QLabel* label);
