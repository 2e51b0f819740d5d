/*
 * Writes text to stderr, deciding on every write whether the journal reads it. writeBytes asks
 * journalReads, lets lines prefix each line with its priority when it does, then writes and
 * flushes. qtMessage maps Qt's message types onto the three priorities and goes the same way
 * through write.
 */
#include "ErrorOutput.h"

#include <QList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace erroroutput {

bool journalReads() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    // An unset or empty JOURNAL_STREAM means the output is not the journal's stream.
    if (!stream || !*stream)
        return false;
    struct stat st = {};
    if (::fstat(fileno(stderr), &st) != 0)
        return false;
    unsigned long long dev = 0, ino = 0;
    char end = 0;
    // The trailing %c makes any character after "dev:ino" count as a mismatch: "8:1234" yields 2
    // conversions, "8:1234x" yields 3 and is rejected.
    if (std::sscanf(stream, "%llu:%llu%c", &dev, &ino, &end) != 2)
        return false;
    return dev == static_cast<unsigned long long>(st.st_dev) &&
           ino == static_cast<unsigned long long>(st.st_ino);
}

QByteArray lines(Priority priority, const QByteArray& text, bool prefixed) {
    QByteArray body = text;
    // One trailing line end is dropped so that it gives no empty prefixed line: "a\nb\n" as a
    // Warning becomes "<4>a\n<4>b\n".
    if (body.endsWith('\n'))
        body.chop(1);
    if (!prefixed)
        return body + '\n';
    const QByteArray prefix = '<' + QByteArray::number(int(priority)) + '>';
    QByteArray out;
    for (const QByteArray& line : body.split('\n'))
        out += prefix + line + '\n';
    return out;
}

void writeBytes(Priority priority, const QByteArray& text) {
    const QByteArray out = lines(priority, text, journalReads());
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

void write(Priority priority, const QString& text) {
    writeBytes(priority, text.toLocal8Bit());
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const Priority priority = type == QtCriticalMsg || type == QtFatalMsg ? Error
                              : type == QtWarningMsg                      ? Warning
                                                                          : Info;
    write(priority, qFormatLogMessage(type, context, text));
    // A fatal message still ends the process, but only after its text has been written and
    // flushed.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace erroroutput
