#pragma once
// The factor the whole station is drawn at. It is Qt's own device-independent scaling, so it
// is settled before the application object exists: the layout keeps its design pixels and
// every window, text and picture is drawn that many times as large.
#include <QSize>

namespace station_scale {
// The main window with the whole mimic in it, in design pixels: the mimic's 1036 x 737 and
// the menu bar, the top panel and the folded event panel above and below it.
inline constexpr QSize kMainWindowDesignSize(1036, 737 + 69);
// What a window manager adds above a maximised window (its title bar), in screen pixels.
inline constexpr int kTitleBarAllowance = 32;

// The largest factor, in steps of 0.1, at which the main window of `design` size and its
// title bar fit a screen of `available` pixels; 1 at least, 4 at most.
double fitting(const QSize& available, const QSize& design = kMainWindowDesignSize);

// The size in pixels of the part of the primary screen windows may take, read by a child
// process that opens the display once and ends (no application object can be made twice in
// one process); an empty size when there is no screen to read.
QSize availableScreenSize();

// Makes the application object made next draw at `factor`; the platform's own factor from
// the screen's resolution is left out, so that the station is drawn at exactly this factor.
void apply(double factor);
} // namespace station_scale
