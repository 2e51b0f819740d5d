// Bold is drawn bold: every place the windows show bold text is drawn with stems of two pixels
// or more, and regular text beside it with stems of one pixel. Each place is drawn with a text
// and without it; the pixels the text changes strongly are its ink, and the most frequent
// length of a row's run of ink is the width of the glyphs' vertical stems.
#include "ActiveAlarmsUnit.h"
#include "AlarmStates.h"
#include "BevelPanel.h"
#include "ChargeFlow.h"
#include "ComLink.h"
#include "EventList.h"
#include "Fonts.h"
#include "HistoryUnit.h"
#include "JurnalUnit.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "MnemoUnit.h"
#include "ProcessImage.h"
#include "ProtocolUnit.h"
#include "QuietStation.h"
#include "RapDlgUnit.h"
#include "Station.h"
#include "TableUnit.h"

#include <QAbstractSpinBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

namespace {
// Puts `text` into the place, whatever kind of control it is.
void putText(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* panel = qobject_cast<BevelPanel*>(w))
        panel->setCaption(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        spin->findChild<QLineEdit*>()->setText(text);
}

QImage drawn(QWidget* w) {
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Ink {
    // How many runs of each length the solid ink makes along the rows: pixels changed by at
    // least half the largest change, the glyphs' solid part without their smoothed fringes.
    std::map<int, int> runs;
    // All the ink, each pixel counted by how much of the largest change it takes.
    double mass = 0;
};

Ink inkOf(const QImage& with, const QImage& without) {
    Ink ink;
    std::map<int, int>& runs = ink.runs;
    if (with.size() != without.size())
        return ink;
    auto change = [&](int x, int y) {
        const QRgb a = with.pixel(x, y);
        const QRgb b = without.pixel(x, y);
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
    };
    int largest = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            largest = std::max(largest, change(x, y));
    if (largest == 0)
        return ink;
    for (int y = 0; y < with.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= with.width(); ++x) {
            if (x < with.width())
                ink.mass += double(change(x, y)) / largest;
            if (x < with.width() && 2 * change(x, y) >= largest) {
                ++run;
            } else if (run > 0) {
                ++runs[run];
                run = 0;
            }
        }
    }
    return ink;
}

// The most frequent run length; the shorter of two as frequent.
int stemWidth(const std::map<int, int>& runs) {
    int width = 0;
    int count = 0;
    for (const auto& [length, n] : runs)
        if (n > count) {
            width = length;
            count = n;
        }
    return width;
}

QString describe(const std::map<int, int>& runs) {
    QStringList parts;
    for (const auto& [length, n] : runs)
        parts << QStringLiteral("%1 px: %2").arg(length).arg(n);
    return parts.join(QStringLiteral(", "));
}
} // namespace

// The ink of `text` in the place: drawn with it and without it.
Ink inkIn(QWidget* w, const QString& text) {
    if (auto* list = qobject_cast<QListView*>(w)) {
        auto* events = qobject_cast<EventList*>(list->model());
        if (!events)
            return {};
        events->clear();
        const QImage without = drawn(list->viewport());
        events->add(text, qRgb(0, 0, 0), QDateTime(QDate(2011, 11, 11), QTime(11, 11, 11)));
        return inkOf(drawn(list->viewport()), without);
    }
    // The text first, so that a place sized by its layout takes its room and keeps it.
    putText(w, text);
    QCoreApplication::processEvents();
    w->setFixedSize(w->size());
    const QImage with = drawn(w);
    putText(w, QString());
    return inkOf(with, drawn(w));
}

class TestBoldFaces : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    ProcessImage image_;
    QuietStation station_;
    AlarmStates alarms_;

    // The window a place is in, built as the station builds it.
    std::unique_ptr<QWidget> makeWindow(const QString& name, std::unique_ptr<ComLink>& link,
                                        std::unique_ptr<SetpointSend>& send, ChargeFlow& flow) {
        const QString work = dir_.path();
        if (name == QLatin1String("main")) {
            auto form = std::make_unique<TMainFormKorvel>(
                station_, TMainFormKorvel::Paths{work + QStringLiteral("/korvel.ini"), work});
            form->setAlarms(alarms_);
            form->resize(866, 559);
            return form;
        }
        if (name == QLatin1String("mimic")) {
            auto form = std::make_unique<TMnemoForm>(
                image_, flow, [] { return 0; }, QString());
            form->resize(TMnemoForm::kDesignWidth, TMnemoForm::kDesignHeight);
            return form;
        }
        if (name == QLatin1String("table")) {
            link = std::make_unique<ComLink>(image_);
            send = std::make_unique<SetpointSend>(*link, station_, image_);
            auto form = std::make_unique<TTableForm>(*send, QString());
            form->resize(957, 586);
            return form;
        }
        if (name == QLatin1String("protocol"))
            return std::make_unique<TProtocolForm>(work, QString());
        if (name == QLatin1String("journal"))
            return std::make_unique<TJurnalForm>(work, QString());
        if (name == QLatin1String("history"))
            return std::make_unique<THistoryForm>(work, QString());
        if (name == QLatin1String("shift report"))
            return std::make_unique<TRapDlgForm>(QString());
        if (name == QLatin1String("alarms"))
            return std::make_unique<TActiveAlarmsForm>(alarms_, QString(),
                                                       TActiveAlarmsForm::Acknowledged{});
        return {};
    }

private slots:
    void initTestCase() {
        installFontSubstitutions();
        QVERIFY2(designFontsPresent(), "Tahoma and MS Sans Serif of fonts-wine are missing");
        QVERIFY(dir_.isValid());
    }

    void stems_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        const QString stems = QStringLiteral("Н1Н1");
        auto row = [](const char* window, const char* place, const QString& text, bool bold) {
            QTest::newRow((QByteArray(window) + " " + place).constData())
                << QString::fromLatin1(window) << QString::fromLatin1(place) << text << bold;
        };
        // The value fields of the mimic, the 11-pixel ones and the small 9-pixel ones.
        row("mimic", "edRegDoz1", QStringLiteral("11"), true);
        row("mimic", "edRegSkip", QStringLiteral("11"), true);
        row("mimic", "labRegRKO1", stems, false);
        row("main", "StatLabel", stems, true);
        row("main", "StopPanel", stems, true);
        row("main", "lstAvaria", stems, true);
        row("main", "btnAttention", stems, false);
        row("table", "labName", stems, true);
        row("table", "panDn1", stems, true);
        row("table", "seZad1", QStringLiteral("11"), true);
        row("table", "panCnt1", stems, true);
        row("table", "sePortion1", QStringLiteral("1"), true);
        row("table", "labZad1", stems, false);
        row("protocol", "labName", stems, true);
        row("journal", "labName", stems, true);
        row("history", "labName", stems, true);
        row("history", "labTime", stems, true);
        row("history", "labVes", stems, true);
        row("shift report", "DateEdit1", QStringLiteral("11.11.2011"), true);
        row("shift report", "labData", stems, false);
        row("alarms", "labName", stems, true);
    }

    void stems() {
        QFETCH(QString, window);
        QFETCH(QString, place);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        std::unique_ptr<ComLink> link;
        std::unique_ptr<SetpointSend> send;
        ChargeFlow flow;
        const std::unique_ptr<QWidget> form = makeWindow(window, link, send, flow);
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* w = form->findChild<QWidget*>(place);
        QVERIFY2(w, qPrintable(place));
        const Ink ink = inkIn(w, text);
        QVERIFY2(!ink.runs.empty(), "the text drew nothing");
        const int width = stemWidth(ink.runs);
        const QString seen = QStringLiteral("stems %1 px (%2)").arg(width).arg(describe(ink.runs));
        if (!bold) {
            QVERIFY2(width == 1, qPrintable(seen));
            return;
        }
        QVERIFY2(width >= 2, qPrintable(seen));
        // The same place in the regular weight of its face: bold carries clearly more ink, also
        // at the sizes where regular stems take two pixels as well. (A value field keeps its
        // own design font: there the stems alone tell.)
        QFont regular = w->font();
        regular.setWeight(QFont::Normal);
        regular.setStyleStrategy(QFont::PreferDefault);
        w->setFont(regular);
        const Ink regularInk = inkIn(w, text);
        if (w->font().bold())
            return;
        const double ratio = ink.mass / std::max(regularInk.mass, 1.0);
        QVERIFY2(ratio >= 1.25,
                 qPrintable(seen +
                            QStringLiteral(", %1 times the ink of regular").arg(ratio, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestBoldFaces)
#include "BoldFacesTest.moc"
