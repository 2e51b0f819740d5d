/*
 * Writes and reads the saved report file. serialize flattens each page and item into a
 * little-endian payload through Writer, and wrapPayload frames it with the mark, the format
 * version, the payload length and a CRC-32. deserialize checks that frame first. It then walks the
 * payload with a Reader whose failure flag is sticky, bounding every count by the bytes left
 * before it reserves memory, so a damaged file is refused before any large allocation. saveFile
 * and loadFile handle the disk side, and withReportExtension gives the name a report is saved
 * under.
 */
#include "ReportFile.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <cstring>

namespace report {

namespace {

// Compared byte for byte at the start of the file; its size, 8, is also the offset of the version
// field.
constexpr char kMark[8] = {'K', 'V', 'R', 'P', 'T', '\r', '\n', '\x1a'};
// Written by wrapPayload; deserialize refuses any other value, so a change to the payload layout
// needs a new number.
constexpr quint32 kVersion = 1;
// Upper bounds deserialize accepts: pages, items per page, a string's UTF-8 bytes (1 MiB), the
// magnitude of any stored double, and the size of the whole file loadFile will read (256 MiB).
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxItems = 1000000;
constexpr quint32 kMaxText = 1 << 20;
constexpr double kMaxCoord = 1e6;
constexpr qint64 kMaxFile = 256LL << 20;

// Table-driven reflected CRC-32 with an all-ones start and a final inversion. The table is built
// on the first call by a static local initializer, which C++ runs once even with several threads.
quint32 crc32(const char* data, qsizetype size) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends fields to buf in the file's byte order; it checks no limits and writes whatever values
// the model holds.
class Writer {
public:
    void u8(quint8 v) { buf.append(char(v)); }
    // For example, 0x01020304 is stored as the bytes 04 03 02 01, and Reader::u32 reassembles them
    // in that order.
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i) // low byte first
            buf.append(char((v >> (8 * i)) & 0xFF));
    }
    // The double's IEEE bits are copied into an integer with memcpy so they can be emitted byte by
    // byte without a type-punning cast; Reader::f64 reverses this.
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            buf.append(char((bits >> (8 * i)) & 0xFF));
    }
    // The length prefix counts UTF-8 bytes, not QString characters: a one-letter Cyrillic string
    // is written as a length of 2 followed by two bytes.
    void str(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        buf.append(utf8);
    }
    // A colour always takes five bytes: a validity flag, then rgba or zero. An invalid colour (no
    // background) therefore reads back as invalid, not as transparent black.
    void color(const QColor& c) {
        u8(c.isValid() ? 1 : 0);
        u32(c.isValid() ? c.rgba() : 0);
    }
    QByteArray buf;
};

// Bounded cursor over a byte view with a sticky failure flag. Once any read runs short or a value
// is out of range, ok_ stays false and every later read returns zero or an empty value, so a
// caller can read a whole record and test ok() once.
class Reader {
public:
    explicit Reader(QByteArrayView data) : d_(data) {}
    bool ok() const { return ok_; }
    qsizetype remaining() const { return d_.size() - pos_; }
    // A negative n also counts as failure, so a bad size can never move pos_ backwards.
    bool need(qsizetype n) {
        if (!ok_ || n < 0 || remaining() < n)
            ok_ = false;
        return ok_;
    }
    quint8 u8() {
        if (!need(1))
            return 0;
        return quint8(d_[pos_++]);
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(d_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    double f64() {
        if (!need(8))
            return 0;
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= quint64(quint8(d_[pos_ + i])) << (8 * i);
        pos_ += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Every double in the format passes this check, coordinates, page sizes and font sizes
        // alike: NaN, infinities and values beyond ±1e6 fail the whole read.
        if (!std::isfinite(v) || std::fabs(v) > kMaxCoord)
            ok_ = false;
        return ok_ ? v : 0;
    }
    // The length is tested against kMaxText before need(), so a corrupt prefix such as 0xFFFFFFFF
    // fails without touching the data. Invalid UTF-8 still decodes, with replacement characters.
    QString str() {
        const quint32 n = u32();
        if (n > kMaxText || !need(qsizetype(n)))
            return ok_ = false, QString();
        const QString s = QString::fromUtf8(d_.data() + pos_, qsizetype(n));
        pos_ += n;
        return s;
    }
    // Both fields are read before the flag is checked, which keeps the cursor on the 5-byte
    // layout; a flag above 1 marks the file as damaged.
    QColor color() {
        const quint8 valid = u8();
        const quint32 rgba = u32();
        if (valid > 1)
            ok_ = false;
        return valid == 1 ? QColor::fromRgba(rgba) : QColor();
    }
    void fail() { ok_ = false; }

private:
    QByteArrayView d_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// The smallest encoded item, to bound an item count by the bytes left.
constexpr qsizetype kMinItemBytes = 4 * 8 + 4 + 4 + 8 + 1 + 1 + 1 + 1 + 5 + 5;

// Reads one item in serialize's field order, then validates in a single test the style bits, the
// alignments, the frame bits, a non-negative size and a font size of 0 to 1000. Fields are filled
// even on failure, but deserialize then discards the whole result.
bool readItem(Reader& in, Item* item) {
    const double x = in.f64(), y = in.f64(), w = in.f64(), h = in.f64();
    item->rect = QRectF(x, y, w, h);
    item->text = in.str();
    item->font.family = in.str();
    item->font.pointSize = in.f64();
    const quint8 style = in.u8();
    item->font.bold = style & 1;
    item->font.italic = style & 2;
    // Kept as raw bytes so the range test below runs on them; only a checked value reaches a
    // report that deserialize returns.
    const quint8 h1 = in.u8(), v1 = in.u8();
    item->frames = in.u8();
    item->fill = in.color();
    item->color = in.color();
    if (style > 3 || h1 > 2 || v1 > 2 || item->frames > FrameAll || w < 0 || h < 0 ||
        item->font.pointSize < 0 || item->font.pointSize > 1000)
        in.fail();
    item->hAlign = HAlign(h1);
    item->vAlign = VAlign(v1);
    return in.ok();
}

} // namespace

// Emits pages and then their items in exactly the order readItem and deserialize consume them. A
// change to a field's order or width here must be matched on the reading side, or files already
// saved are read with the wrong layout.
QByteArray serialize(const PreparedReport& report) {
    Writer p;
    p.u32(quint32(report.pages.size()));
    for (const Page& page : report.pages) {
        p.f64(page.width);
        p.f64(page.height);
        p.u32(quint32(page.items.size()));
        for (const Item& it : page.items) {
            p.f64(it.rect.x());
            p.f64(it.rect.y());
            p.f64(it.rect.width());
            p.f64(it.rect.height());
            p.str(it.text);
            p.str(it.font.family);
            p.f64(it.font.pointSize);
            // Bit 0 is bold and bit 1 is italic; readItem rejects any style byte above 3.
            p.u8(quint8((it.font.bold ? 1 : 0) | (it.font.italic ? 2 : 0)));
            p.u8(quint8(it.hAlign));
            p.u8(quint8(it.vAlign));
            p.u8(it.frames);
            p.color(it.fill);
            p.color(it.color);
        }
    }
    return wrapPayload(p.buf);
}

// The header is 16 bytes (8 mark, 4 version, 4 length), followed by the payload and a 4-byte CRC
// of the payload alone. An empty payload therefore gives a 20-byte file, the smallest deserialize
// accepts.
QByteArray wrapPayload(QByteArrayView payload) {
    Writer f;
    f.buf.append(kMark, sizeof kMark);
    f.u32(kVersion);
    f.u32(quint32(payload.size()));
    f.buf.append(payload.data(), payload.size());
    f.u32(crc32(payload.data(), payload.size()));
    return f.buf;
}

// The result is built in a local and moved into *out only after every check passes, so *out is
// never left half-filled.
bool deserialize(const QByteArray& bytes, PreparedReport* out, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // 20 bytes is the mark, version, length and CRC around an empty payload.
    if (bytes.size() < qsizetype(sizeof kMark) + 12 ||
        std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0)
        return fail(QStringLiteral("Файл не является сохраненным отчетом"));
    Reader head(QByteArrayView(bytes).sliced(sizeof kMark));
    const quint32 version = head.u32();
    const quint32 length = head.u32();
    if (version != kVersion)
        return fail(QStringLiteral("Неизвестная версия файла отчета: %1").arg(version));
    // After the two u32 reads, remaining() is the payload plus the 4-byte CRC, so a 100-byte file
    // must declare a length of exactly 80; this also keeps both slices below inside bytes.
    if (qsizetype(length) != head.remaining() - 4)
        return fail(QStringLiteral("Файл отчета поврежден: неверная длина"));
    const QByteArrayView payload = QByteArrayView(bytes).sliced(sizeof kMark + 8, length);
    Reader tail(QByteArrayView(bytes).sliced(sizeof kMark + 8 + length));
    // The CRC covers only the payload; the mark, version and length are covered by the checks
    // above.
    if (tail.u32() != crc32(payload.data(), payload.size()))
        return fail(QStringLiteral("Файл отчета поврежден: неверная контрольная сумма"));

    Reader in(payload);
    PreparedReport result;
    const quint32 pages = in.u32();
    // Each page needs at least 20 bytes (two doubles and an item count). For example, 3 pages with
    // fewer than 60 bytes left are refused before reserve() allocates for them.
    if (pages > kMaxPages || qsizetype(pages) * 20 > in.remaining())
        return fail(QStringLiteral("Файл отчета поврежден: неверное число страниц"));
    result.pages.reserve(pages);
    for (quint32 p = 0; p < pages && in.ok(); ++p) {
        Page page;
        page.width = in.f64();
        page.height = in.f64();
        const quint32 items = in.u32();
        // kMinItemBytes is 62: four rect doubles, two empty strings, the font size, four single
        // bytes and two 5-byte colours. Bounding the item count by it keeps resize() from
        // allocating more items than the remaining data could hold.
        if (!in.ok() || page.width <= 0 || page.height <= 0 || items > kMaxItems ||
            qsizetype(items) * kMinItemBytes > in.remaining())
            return fail(QStringLiteral("Файл отчета поврежден: страница %1").arg(p + 1));
        page.items.resize(items);
        for (Item& item : page.items) {
            if (!readItem(in, &item))
                return fail(QStringLiteral("Файл отчета поврежден: страница %1").arg(p + 1));
        }
        result.pages.push_back(std::move(page));
    }
    // Bytes left after the last page also count as damage, so the payload must be consumed
    // exactly.
    if (!in.ok() || in.remaining() != 0)
        return fail(QStringLiteral("Файл отчета поврежден"));
    *out = std::move(result);
    return true;
}

bool saveFile(const QString& path, const PreparedReport& report, QString* error) {
    // Complete or not at all, every write checked: a full disk never leaves a short report.
    QString why;
    // The whole report is serialized in memory first, and atomicfile::write receives the complete
    // buffer in Replace mode.
    if (!atomicfile::write(path, serialize(report), atomicfile::Mode::Replace, &why)) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2")
                         .arg(path, why.mid(path.size() + 2));
        return false;
    }
    return true;
}

bool loadFile(const QString& path, PreparedReport* out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll(), so an oversized file is refused without being read
    // into memory, and it is reported as not a saved report.
    if (file.size() > kMaxFile) {
        if (error)
            *error = QStringLiteral("Файл %1 не является сохраненным отчетом").arg(path);
        return false;
    }
    QString why;
    if (!deserialize(file.readAll(), out, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    return true;
}

// completeBaseName drops only the last suffix, so archive.tar.gz becomes archive.tar.frp. A name
// such as .notes has an empty complete base name, so it keeps its whole file name and becomes
// .notes.frp.
QString withReportExtension(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName().isEmpty() && !info.fileName().isEmpty()
                             ? info.fileName()
                             : info.completeBaseName();
    // The directory part is cut from the given string rather than rebuilt, so its separators and
    // relative form stay as written.
    const QString dir = path.left(path.size() - info.fileName().size());
    return dir + base + QStringLiteral(".frp");
}

} // namespace report
