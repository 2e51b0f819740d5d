/*
 * Reads section [Mqtt] and decides whether publishing may start. load only takes the raw values.
 * check runs them through parseUrl, validTopic, a permission test on the settings file and the CA
 * file tests in that order, and stops at the first failure with a sentence for the operator.
 * parseUrl writes its BrokerUrl only when every test passes, so a caller's earlier value survives
 * a failure. keepPasswordOutOfCoreDumps stands apart and changes the whole process.
 */
#include "MqttConfig.h"

#include "PrivateProfile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sys/prctl.h>
#include <sys/stat.h>

namespace mqtt {

namespace {
// Checked before the expression is matched, so an overlong address is refused without matching it.
constexpr int kMaxUrl = 255;
constexpr int kMaxTopic = 100;
} // namespace

bool parseUrl(const QString& text, BrokerUrl* url, QString* why) {
    // Writes the reason only when a why pointer was given, and always yields false, so each test
    // can return it at once.
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (text.size() > kMaxUrl)
        return fail(QStringLiteral("the broker address is longer than %1 characters").arg(kMaxUrl));
    // The scheme, then a host name or an IPv4 address or a bracketed IPv6 address, then an
    // optional port; nothing else.
    static const QRegularExpression form(QStringLiteral(
        R"(^(mqtts?)://([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?/?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        // A user or password in the address is not repeated anywhere.
        if (text.contains(QLatin1Char('@')))
            return fail(QStringLiteral("the broker address holds a user or password; they "
                                       "belong in User and Password of [Mqtt]"));
        return fail(QStringLiteral("the broker address \"%1\" is not mqtt://host:port or "
                                   "mqtts://host:port")
                        .arg(text));
    }
    BrokerUrl u;
    u.tls = m.captured(1) == QLatin1String("mqtts");
    u.host = m.captured(2);
    // A bracketed IPv6 host is kept without its brackets: "[::1]" becomes "::1".
    if (u.host.startsWith(QLatin1Char('[')))
        u.host = u.host.mid(1, u.host.size() - 2);
    // The scheme's port applies unless one is given. The expression lets through up to five
    // digits, so "99999" matches and is refused below.
    u.port = u.tls ? 8883 : 1883;
    if (!m.captured(3).isEmpty()) {
        u.port = m.captured(3).toInt();
        if (u.port < 1 || u.port > 65535)
            return fail(QStringLiteral("the broker port %1 is not 1 to 65535").arg(m.captured(3)));
    }
    // *url is written only after every test has passed.
    if (url)
        *url = u;
    return true;
}

bool validTopic(const QString& topic) {
    // Sizes count the QString's UTF-16 code units.
    if (topic.isEmpty() || topic.size() > kMaxTopic)
        return false;
    if (topic.startsWith(QLatin1Char('/')) || topic.endsWith(QLatin1Char('/')))
        return false;
    // No wildcard, no blank and no ';': a comment pasted after the value in korvel.ini stays
    // part of the value, and would otherwise become the prefix of every topic.
    for (const QChar c : topic)
        if (c == QLatin1Char('+') || c == QLatin1Char('#') || c == QLatin1Char(';') ||
            c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

namespace {
// A topic as the operator may read it: control characters as \xNN.
QString shown(const QString& topic) {
    QString out;
    // Only the first kMaxTopic characters are shown, so an overlong topic cannot flood the
    // message. A tab becomes "\x09".
    for (const QChar c : topic.left(kMaxTopic)) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
} // namespace

Config Config::load(const QString& settingsFile) {
    const PrivateProfile file(settingsFile);
    const QString section = QString::fromLatin1(kSection);
    Config c;
    // Only the address is trimmed. A topic with blanks keeps them, and validTopic then refuses it.
    c.url = file.read(section, QStringLiteral("Url"), QString()).trimmed();
    c.topic = file.read(section, QStringLiteral("Topic"), QString::fromLatin1(kDefaultTopic));
    c.user = file.read(section, QStringLiteral("User"), QString());
    c.password = file.read(section, QStringLiteral("Password"), QString());
    c.caFile = file.read(section, QStringLiteral("CaFile"), QString());
    return c;
}

Checked check(const Config& config, const QString& settingsFile) {
    Checked r;
    // An empty address is no error: publish stays false and why stays empty.
    if (config.url.isEmpty())
        return r;
    // parseUrl sets r.why itself when it fails.
    if (!parseUrl(config.url, &r.broker, &r.why))
        return r;
    if (!validTopic(config.topic)) {
        r.why = QStringLiteral("the topic prefix \"%1\" is not 1 to %2 characters without "
                               "blanks, ; + # control characters or a leading or trailing /")
                    .arg(shown(config.topic))
                    .arg(kMaxTopic);
        return r;
    }
    // The settings file's mode matters only while a password is stored. If stat fails, the test
    // does not stop publishing.
    if (!config.password.isEmpty()) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(settingsFile);
        // Any group or other bit fails the test: mode 0640 has S_IRGRP set, while 0600 passes.
        if (::stat(path.constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            r.why = QStringLiteral("the MQTT password in %1 is open to others than its owner; "
                                   "publishing stays off until chmod 600 %1")
                        .arg(settingsFile);
            return r;
        }
    }
    if (!config.caFile.isEmpty()) {
        // r.broker was filled by parseUrl above, so tls follows the scheme of the address.
        if (!r.broker.tls) {
            r.why =
                QStringLiteral("CaFile is set but %1 is not an mqtts:// address").arg(config.url);
            return r;
        }
        if (!QFileInfo(config.caFile).isReadable()) {
            r.why = QStringLiteral("the CA file %1 cannot be read").arg(config.caFile);
            return r;
        }
    }
    // Reached only when every test has passed.
    r.publish = true;
    return r;
}

void keepPasswordOutOfCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0);
}

} // namespace mqtt
