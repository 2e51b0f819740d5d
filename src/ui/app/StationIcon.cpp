/*
 * Builds the station icon from its 48- and 256-pixel resources and makes it the application's
 * window icon.
 */
#include "StationIcon.h"

#include <QApplication>

QIcon stationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/korvel/korvel-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/korvel/korvel-256.png"), QSize(256, 256));
    return icon;
}

void useStationIcon() {
    QApplication::setWindowIcon(stationIcon());
}
