// The small pictures of the buttons, drawn by our own code at 16 x 16 pixels, and the greyed
// twin that a button shows while it is disabled.
#pragma once

#include <QPixmap>

inline constexpr int kGlyphSize = 16;

QPixmap CogwheelsGlyph();  // two meshing cogwheels: the start of a modelling run
QPixmap OkGlyph();         // a green tick
QPixmap CloseGlyph();      // an open door with an arrow leaving it
// The same outline in grey with a light shadow, as a disabled button shows its picture.
QPixmap GreyedGlyph(const QPixmap& glyph);
