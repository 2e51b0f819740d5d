#pragma once
// The faces the windows are laid out for. "Tahoma" and "MS Sans Serif" come with their
// original metrics from Debian's fonts-wine (registered from /usr/share/wine/fonts/ when
// present, otherwise mapped to DejaVu Sans), "Arial" is mapped to Liberation Sans and
// "Bookman Old Style" to URW Bookman. The application's own font becomes "MS Sans Serif"
// 11 px, the windows' design font.
//
// "MS Sans Serif" is a bitmap face with regular strikes only: it serves regular text at
// scale 1. Bold text takes "Tahoma Bold" of the same pixel size, and on a scaled station every
// text takes Tahoma. The Tahoma Bold of fonts-wine carries the stems of the regular face in
// its outlines (only its 9 to 12 px bitmap strikes are bold), so it is registered as a
// not-quite-bold face that the font engine emboldens: bold text of 13 px and more is drawn
// from emboldened outlines, smaller bold text from the bold bitmap strikes, unsmoothed.
#include <QFont>

void installFontSubstitutions();
// Whether the faces the layouts were made for are there (false: DejaVu stands in).
bool designFontsPresent();

// The factor the whole station is drawn at (1: the design pixels), the application's device
// pixel ratio as installFontSubstitutions() found it.
double designScale();

// The face `font` is drawn with: bold "MS Sans Serif", and any "MS Sans Serif" on a scaled
// station, becomes Tahoma of the same pixel size; bold Tahoma takes the weight and smoothing
// that give it bold stems at its size. Every bold design font goes through here.
QFont designFont(const QFont& font);
// A design font by family, size in pixels and weight, through designFont().
QFont designPixelFont(const QString& family, int pixels, bool bold = false);
