#pragma once
// The station's icon, the picture its desktop entry shows, on every window of the program.
#include <QIcon>

QIcon stationIcon();
// Makes the station's icon the application's window icon, so that every window the program
// opens (main window, views, dialogs, message boxes, the preview) carries it.
void useStationIcon();
