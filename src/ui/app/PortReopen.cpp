/*
 * Reopens the station's port with the settings as they stand at call time, so values an accepted
 * dialog just stored are used; settleAndReopen only adds a sleep before it.
 */
#include "PortReopen.h"

#include "Colours.h"
#include "Settings.h"
#include "Station.h"

#include <QThread>

PortReopen::PortReopen(Station& station, const Settings& settings, Show show)
    : station_(station), settings_(settings), show_(std::move(show)) {}

void PortReopen::settleAndReopen() {
    // Blocks the calling thread for the whole pause.
    QThread::msleep(static_cast<unsigned long>(settlePause_.count()));
    reopenPort();
}

void PortReopen::reopenPort() {
    station_.pausePolling();
    station_.closePort();
    const QString status = station_.openPort(settings_.ComPort, settings_.ComSpeed);
    show_.status(status, station_.portOpen() ? colours::kNavy : colours::kRed);
    // No line, no link: the good-link icon of before would say otherwise.
    if (!station_.portOpen())
        show_.linkLost();
    station_.setMaxArhDay(settings_.MaxArhDay);
    station_.resumePolling();
}
