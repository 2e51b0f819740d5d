#pragma once
// The local wall time, read twice a second by the records and the mimic's clock. Qt's own
// current local time converts through its zone machinery and looks at the system's zone file
// on every call; this one reads the system clock, converts with the C library and looks at
// the zone file at most once a minute, so a zone changed on the computer is taken up within a
// minute.
#include <QDateTime>

namespace localclock {

// Now, as the system's time zone has it: the same date, time and offset from UTC as
// QDateTime::currentDateTime gives, with the offset fixed to that moment's.
QDateTime now();

} // namespace localclock
