// The times of the station's messages name their moment without doubt: milliseconds, and the
// offset from UTC of that moment, so the hour a summer time ends reads differently twice.
#include "IsoTime.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(IsoTime, EveryMomentCarriesItsOwnOffset) {
    struct Case {
        const char* zone; // empty: UTC
        const char* utc;  // the moment, in UTC
        const char* expected;
    };
    const Case cases[] = {
        {"Europe/Moscow", "2026-12-10T20:14:26.412Z", "2026-12-10T23:14:26.412+03:00"},
        // The hour that comes twice at the end of summer time: the same wall time, two offsets.
        {"Europe/Berlin", "2026-10-25T00:30:00.000Z", "2026-10-25T02:30:00.000+02:00"},
        {"Europe/Berlin", "2026-10-25T01:30:00.000Z", "2026-10-25T02:30:00.000+01:00"},
        {"America/St_Johns", "2026-01-05T12:00:00.005Z", "2026-01-05T08:30:00.005-03:30"},
        {"", "2026-06-01T00:00:00.999Z", "2026-06-01T00:00:00.999+00:00"},
    };
    for (const Case& c : cases) {
        const QDateTime utc = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs);
        ASSERT_TRUE(utc.isValid()) << c.utc;
        const QDateTime t = *c.zone ? utc.toTimeZone(QTimeZone(QByteArray(c.zone))) : utc.toUTC();
        EXPECT_EQ(mqtt::isoTime(t).toStdString(), c.expected) << c.zone << " " << c.utc;
    }
}
