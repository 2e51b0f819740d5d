// The mimic drawn at a factor (KORVEL_TEST_SCALE: 1, 1.4 or 2), as a station started with
// --scale draws it: every value field shows -32768 whole, inside its own edges, and the glyphs
// of the value fields and buttons stand no further apart than those of their face drawn at the
// scaled size directly (a bitmap face stretched by the factor spreads its glyphs apart).
#include "MimicTestRig.h"
#include "TextFit.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
double factor() {
    bool ok = false;
    const double f = qEnvironmentVariable("KORVEL_TEST_SCALE").toDouble(&ok);
    return ok ? f : 1.0;
}

QImage drawn(QWidget* w) {
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns that hold ink: pixels `with` changes against `without` by at least half the
// largest change.
std::vector<bool> inkColumns(const QImage& with, const QImage& without) {
    std::vector<bool> ink(std::size_t(with.width()), false);
    int largest = 0;
    auto change = [&](int x, int y) {
        const QRgb a = with.pixel(x, y);
        const QRgb b = without.pixel(x, y);
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
    };
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            largest = std::max(largest, change(x, y));
    if (largest == 0 || with.size() != without.size())
        return ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (2 * change(x, y) >= largest)
                ink[std::size_t(x)] = true;
    return ink;
}

// The widest run of empty columns between the first and the last column with ink.
int widestGap(const std::vector<bool>& ink) {
    const auto first = std::find(ink.begin(), ink.end(), true);
    const auto last = std::find(ink.rbegin(), ink.rend(), true).base();
    int widest = 0;
    int run = 0;
    for (auto it = first; it < last; ++it) {
        run = *it ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

// The same text in the same face, drawn directly at the scaled size on unscaled pixels.
int ownGap(const QString& text, const QFont& font, double f) {
    QFont scaled = font;
    scaled.setPixelSize(std::max(1, int(std::lround(QFontInfo(font).pixelSize() * f))));
    QImage blank(QFontMetrics(scaled).horizontalAdvance(text) + 20,
                 QFontMetrics(scaled).height() + 8, QImage::Format_RGB32);
    blank.setDevicePixelRatio(1.0);
    blank.fill(Qt::white);
    QImage with = blank.copy();
    QPainter p(&with);
    p.setFont(scaled);
    p.setPen(Qt::black);
    p.drawText(10, 4 + QFontMetrics(scaled).ascent(), text);
    p.end();
    return widestGap(inkColumns(with, blank));
}

void fillExtremes(MimicRig& rig) {
    for (int k : {2, 5, 32, 35, 38, 41, 9, 11, 45, 47, 49, 51})
        rig.setWord(k, 65535);
    for (int k : {15, 17, 55, 57, 59, 61})
        rig.setWord(k, 0x8000); // -32768
    rig.tick();
}
} // namespace

class TestMimicScale : public QObject {
    Q_OBJECT
    double f_ = factor();

private slots:
    void initTestCase() {
        mapStationFonts();
        QVERIFY2(designFontsPresent(), "Tahoma and MS Sans Serif of fonts-wine are missing");
        QCOMPARE(qApp->devicePixelRatio(), f_);
    }

    // The window keeps its design layout, only drawn larger, and nothing is cut at its edges.
    void wholeWindow() {
        MimicRig rig;
        fillExtremes(rig);
        rig.form->resize(TMnemoForm::kDesignWidth, TMnemoForm::kDesignHeight);
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        const QPixmap shot = rig.form->grab();
        QCOMPARE(shot.size(), QSize(int(std::lround(TMnemoForm::kDesignWidth * f_)),
                                    int(std::lround(TMnemoForm::kDesignHeight * f_))));
        for (const QWidget* child : rig.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                QVERIFY2(rig.form->rect().contains(child->geometry()),
                         qPrintable(child->objectName()));
        const QStringList clipped = textfit::clippedTexts(rig.form.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // Each value field with -32768 and each button with its caption: glyphs no further apart
    // than their face's own, and the text clear of the control's edges.
    void glyphs() {
        MimicRig rig;
        rig.form->resize(TMnemoForm::kDesignWidth, TMnemoForm::kDesignHeight);
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        // The window's own timers would write the plant's values into the fields between the
        // test's text and its picture (on a busy machine a tick is due at every drawing).
        for (QTimer* timer : rig.form->findChildren<QTimer*>())
            timer->stop();
        int looked = 0;
        QStringList problems;
        const int slack = int(std::ceil(f_));
        for (TValueField* field : rig.form->findChildren<TValueField*>()) {
            if (!field->isVisible())
                continue;
            field->setText(QString());
            const QImage without = drawn(field);
            field->setText(QStringLiteral("-32768"));
            const QImage with = drawn(field);
            const std::vector<bool> ink = inkColumns(with, without);
            const QString name = field->objectName();
            if (std::count(ink.begin(), ink.end(), true) == 0)
                problems << name + QStringLiteral(": no text drawn");
            else if (ink.front() || ink.back())
                problems << name + QStringLiteral(": the text runs into the field's edge");
            const int gap = widestGap(ink);
            const int own = ownGap(field->text(), field->font(), f_);
            if (gap > own + slack)
                problems << QStringLiteral("%1: glyphs %2 px apart, the face's own %3 px")
                                .arg(name)
                                .arg(gap)
                                .arg(own);
            ++looked;
        }
        for (QPushButton* button : rig.form->findChildren<QPushButton*>()) {
            const QString text = button->text();
            if (!button->isVisible() || text.isEmpty())
                continue;
            // Without its icon, which moves with the text.
            button->setIcon(QIcon());
            button->setText(QString());
            const QImage without = drawn(button);
            button->setText(text);
            const QImage with = drawn(button);
            const int gap = widestGap(inkColumns(with, without));
            const int own = ownGap(text, button->font(), f_);
            if (gap > own + slack)
                problems << QStringLiteral("%1 '%2': glyphs %3 px apart, the face's own %4 px")
                                .arg(button->objectName(), text)
                                .arg(gap)
                                .arg(own);
            ++looked;
        }
        QVERIFY(looked > 10);
        for (const QString& problem : problems)
            qInfo().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char* argv[]) {
    // As the station sets its factor: Qt's own scaling, before the application object.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor(), 'g', 4));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    TestMimicScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "MimicScaleTest.moc"
