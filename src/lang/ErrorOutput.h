#pragma once
// The station's error output. When the journal reads it (a systemd service: JOURNAL_STREAM
// names the device and inode of the error output), every line starts with its syslog
// priority, <3> an error, <4> a warning, <6> information, so that the journal files and
// colours each line as it should; anywhere else the lines are plain.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace erroroutput {

enum Priority { Error = 3, Warning = 4, Info = 6 };

// True when JOURNAL_STREAM names the file the error output is now.
bool journalReads();
// The text with each line prefixed when `prefixed`, and ending in a line end.
QByteArray lines(Priority priority, const QByteArray& text, bool prefixed);
// Writes the text (one or more lines) to the error output.
void write(Priority priority, const QString& text);
void writeBytes(Priority priority, const QByteArray& text);
// A Qt message handler: Qt's messages and the station's own qWarning()s go the same way,
// critical and fatal ones as errors, warnings as warnings, the rest as information.
void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace erroroutput
