// The mimic draws only what changed: a frame that brings nothing new paints no control, and what
// the window shows on screen after a run of frames (only the changed controls repainted) is,
// pixel for pixel, the full drawing of the same moment by a window that composes and repaints
// everything every frame, at 20 moments of a simulated plant's run.
#include "MimicTestRig.h"
#include "PlantModel.h"

#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {
const QDateTime kMoment(QDate(2026, 12, 13), QTime(10, 0, 0));

// Counts the paint events of a window and every control in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted << o->objectName();
        return false;
    }
};

// Lets the window's posted updates reach its backing store.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// What the window shows: its backing store, as the screen has it.
QImage onScreen(QWidget* w) {
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void load(MimicRig& rig, const std::array<std::uint8_t, PlantModel::kImageSize>& image) {
    std::copy(image.begin(), image.end(), rig.data.b.begin());
}

// The test runs the window's ticks itself, the same in both windows.
void open(MimicRig& rig) {
    for (QTimer* t : rig.form->findChildren<QTimer*>())
        t->stop();
    rig.form->setClock([] { return kMoment; });
    rig.form->show();
}
} // namespace

class TestMnemoFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mapStationFonts(); }
    void aFrameWithNothingNewPaintsNothing();
    void theScreenIsTheFullDrawingThroughARun();
};

void TestMnemoFrames::aFrameWithNothingNewPaintsNothing() {
    MimicRig rig;
    open(rig);
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
    // A plant at work: values in every field, materials, lamps on, a cart on its way.
    PlantModel model(0, 3);
    model.advance(40);
    load(rig, model.image());
    rig.tick();
    rig.form->TranspTimerTimer();
    settle();
    rig.tick();
    rig.form->TranspTimerTimer();
    settle();

    PaintCounter counter(rig.form.get());
    rig.tick();
    settle();
    QVERIFY2(counter.painted.isEmpty(), qPrintable(counter.painted.join(u' ')));

    // A new weight repaints its field and its weigh hopper, and of the rest only the lamps
    // that stand on the hopper's picture: not the window behind them, not their neighbours.
    const int weight = rig.data.b[15] | (rig.data.b[16] << 8); // doser 1
    rig.setWord(15, weight == 500 ? 900 : 500);
    rig.tick();
    settle();
    counter.painted.removeDuplicates();
    QVERIFY(counter.painted.contains(QStringLiteral("edTekVes5")));
    QVERIFY(counter.painted.contains(QStringLiteral("imgBunVes5")));
    const QRect hopper = rig.form->findChild<QWidget*>(QStringLiteral("imgBunVes5"))->geometry();
    for (const QString& name : std::as_const(counter.painted)) {
        auto* w = rig.form->findChild<QWidget*>(name);
        QVERIFY2(name == QLatin1String("edTekVes5") ||
                     (w && w->parentWidget() == rig.form.get() && w->geometry().intersects(hopper)),
                 qPrintable(counter.painted.join(u' ')));
    }
}

void TestMnemoFrames::theScreenIsTheFullDrawingThroughARun() {
    MimicRig shown, full;
    full.form->setFullRedraw(true);
    open(shown);
    open(full);
    QVERIFY(QTest::qWaitForWindowExposed(shown.form.get()));
    QVERIFY(QTest::qWaitForWindowExposed(full.form.get()));
    // Faults, stops and missing signals on top of the plant's own course, at four times its
    // pace: 400 frames of half a second are 800 s of plant time. Every third frame a few bytes
    // take any value (material codes, modes, bits the plant would not set), so that every
    // input of every picture changes some time, alone or with others.
    PlantModel model(20, 7);
    std::mt19937 random(11);
    int compared = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        model.advance(2.0);
        auto image = model.image();
        if (frame % 3 == 0)
            for (int k = 0; k < 3; ++k)
                image[random() % image.size()] = std::uint8_t(random());
        // A new task's material code for one doser, its weight as it was.
        static constexpr int kMaterialBytes[] = {4, 7, 34, 37, 40, 43};
        if (frame % 5 == 0)
            image[kMaterialBytes[(frame / 5) % 6]] = std::uint8_t((frame / 5) % 10);
        for (MimicRig* rig : {&shown, &full}) {
            load(*rig, image);
            rig->failures = (frame / 37) % 3 == 2 ? 5 : 0; // the link's failures come and go
            rig->tick();
            rig->form->TranspTimerTimer();
            rig->form->TranspTimerTimer();
        }
        settle();
        if (frame % 20 == 0) {
            const QImage screen = onScreen(shown.form.get());
            const QImage drawing =
                full.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(screen.size(), drawing.size());
            if (screen != drawing) {
                screen.save(QDir::temp().filePath(QStringLiteral("mimic-screen.png")));
                drawing.save(QDir::temp().filePath(QStringLiteral("mimic-full.png")));
                QFAIL(qPrintable(QStringLiteral("frame %1: the screen differs from the full "
                                                "drawing (both saved in %2)")
                                     .arg(frame)
                                     .arg(QDir::tempPath())));
            }
            ++compared;
        }
    }
    QCOMPARE(compared, 20);
}

QTEST_MAIN(TestMnemoFrames)
#include "MnemoFramesTest.moc"
