// The send of the setpoint table against a scripted controller on a pseudo-terminal: the
// bytes of the two write requests on the line, the pause of polling around them, what failed
// requests leave in the setpoint copy and when the operator is told.
#include "TableRig.h"

#include "ClampSpinEdit.h"
#include "Controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

// Each slot builds its own Rig, so no controller script, log or copy carries over from one case to
// the next.
class TestTableSend : public QObject {
    Q_OBJECT
private slots:
    void sendPutsBothBlocksOnTheLineExactly();
    void failedRequests_data();
    void failedRequests();
    void answeringNoSendsNothing();
    void closedPortShowsTheError();
    void textInAFieldSendsItsMinimum();
    void noReadRequestBetweenPauseAndResume();
    void heldValuesOutsideTheFieldsAreShownAndAsked();
};

void TestTableSend::sendPutsBothBlocksOnTheLineExactly() {
    Rig rig;
    // The copy starts from the old task, so the confirmation can list every changed value; two 0
    // answers make both writes succeed.
    const Bytes old = imageWith(kOld1, kOld2);
    rig.image.update(old.data());
    rig.peer.setResponder(scripted({0, 0}));
    std::unique_ptr<TTableForm> form(rig.newForm());
    QCOMPARE(shown(form.get()), kOldValues);
    setFields(form.get(), kNewValues);

    // The checks below run right after the click with no waiting, so the confirmation, both writes
    // and the resume have all happened within it.
    control<QPushButton>(*form, "btnRec1")->click();

    // Every value the task changes from what the controller holds, doser by doser.
    QCOMPARE(rig.confirms, QStringList{"Таблица заданий|Вы действительно желаете передать "
                                       "задание?\n\nЗадание изменится:\n"
                                       "Дозатор 1: 100 → 1000\n"
                                       "Дозатор 1, код материала: 1 → 3\n"
                                       "Дозатор 2: 400 → 999\n"
                                       "Дозатор 2, код материала: 5 → 1\n"
                                       "Дозатор 3: 600 → 256\n"
                                       "Дозатор 3, код материала: 7 → 6\n"
                                       "Дозатор 4: 200 → 16\n"
                                       "Дозатор 4, код материала: 2 → 9\n"
                                       "Дозатор 5: 300 → 272\n"
                                       "Дозатор 5, код материала: 4 → 8\n"
                                       "Дозатор 6: 500 → 0\n"
                                       "Дозатор 6, код материала: 6 → 9\n"
                                       "Печь 1, количество порций: 3 → 4\n"
                                       "Печь 2, количество порций: 5 → 9"});
    // errors collects the error boxes the rig answers; a clean send raises none.
    QVERIFY(rig.errors.isEmpty());
    const auto requests = rig.peer.requests();
    QCOMPARE(requests.size(), std::size_t(2));

    // Request 1: to 1 from 0, write, offset 130, 7 bytes; 1000 as E8 03, 16 as 10 10.
    Bytes payload1 = {0x01, 0x00, 0x02, 0x82, 0x00, 0x07, 0xE8, 0x03, 0x03, 0x10, 0x00, 0x09, 0x04};
    // Payload 1 is addressed to 1 from 0, function 2, offset 0x82 = 130 with high byte 0 and count
    // 7. It carries doser 1's 1000 as E8 03 with code 3, doser 4's 16 as 10 00 with code 9, and
    // furnace 1's 4 portions. The CRC is taken over this payload before stuffing.
    const std::uint16_t crc1 = referenceCrc(payload1);
    // On the line the payload sits between 10 02 and 10 03, and each 0x10 inside it is sent twice,
    // so 16 kg becomes 10 10 00. The CRC follows the end pair, low byte first.
    const Bytes line1 = {0x10,
                         0x02,
                         0x01,
                         0x00,
                         0x02,
                         0x82,
                         0x00,
                         0x07,
                         0xE8,
                         0x03,
                         0x03,
                         0x10,
                         0x10,
                         0x00,
                         0x09,
                         0x04,
                         0x10,
                         0x03,
                         std::uint8_t(crc1 & 0xFF),
                         std::uint8_t(crc1 >> 8)};
    QCOMPARE(requests[0].payload, payload1);
    QCOMPARE(requests[0].raw, line1);
    QVERIFY(requests[0].crcGood);

    // Request 2: offset 137, 13 bytes; 272 kg as 10 10 01.
    Bytes payload2 = {0x01, 0x00, 0x02, 0x89, 0x00, 0x0D, 0x10, 0x01, 0x08, 0xE7,
                      0x03, 0x01, 0x00, 0x00, 0x09, 0x00, 0x01, 0x06, 0x09};
    // Payload 2 has offset 0x89 = 137 and count 0x0D = 13. It carries doser 5's 272 as 10 01 with
    // code 8, doser 2's 999 as E7 03 with code 1, doser 6's 0 with code 9, doser 3's 256 as 00 01
    // with code 6, and furnace 2's 9 portions.
    const std::uint16_t crc2 = referenceCrc(payload2);
    // Only the 0x10 low byte of 272 is doubled; the high byte 01 follows unchanged.
    const Bytes line2 = {0x10,
                         0x02,
                         0x01,
                         0x00,
                         0x02,
                         0x89,
                         0x00,
                         0x0D,
                         0x10,
                         0x10,
                         0x01,
                         0x08,
                         0xE7,
                         0x03,
                         0x01,
                         0x00,
                         0x00,
                         0x09,
                         0x00,
                         0x01,
                         0x06,
                         0x09,
                         0x10,
                         0x03,
                         std::uint8_t(crc2 & 0xFF),
                         std::uint8_t(crc2 >> 8)};
    QCOMPARE(requests[1].payload, payload2);
    QCOMPARE(requests[1].raw, line2);
    QVERIFY(requests[1].crcGood);

    // Pause, the 600 ms wait, both writes, resume.
    const std::vector<std::string> order = {"pause", "wait 600", "write 130", "write 137",
                                            "resume"};
    // Station and peer write to one shared log, so this also proves both writes fall between pause
    // and resume, after the 600 ms wait.
    QCOMPARE(rig.log.events(), order);

    // Both writes were accepted, so the copy holds both new blocks.
    QCOMPARE(rig.image.setpoints().block1, kNew1);
    QCOMPARE(rig.image.setpoints().block2, kNew2);
    // The window keeps the values sent; a new one shows them too.
    QCOMPARE(shown(form.get()), kNewValues);
    // A form built now takes its values from the copy, so it shows what was sent.
    std::unique_ptr<TTableForm> reopened(rig.newForm());
    QCOMPARE(shown(reopened.get()), kNewValues);
}

void TestTableSend::failedRequests_data() {
    QTest::addColumn<int>("answer1");
    QTest::addColumn<int>("answer2");
    QTest::addColumn<bool>("block1Sent");
    QTest::addColumn<bool>("block2Sent");
    QTest::addColumn<bool>("message");

    // Each row gives the two answers, whether each block should land in the copy and whether the
    // error box appears. A message comes only from block 2's statuses 1 and 2, from its silence or
    // from a malformed answer, never from a block 1 failure alone or from statuses 3, 4 and 7.
    QTest::newRow("request 1 silent, request 2 good") << kSilent << 0 << false << true << false;
    QTest::newRow("request 1 status 2, request 2 good") << 2 << 0 << false << true << false;
    QTest::newRow("request 1 malformed, request 2 good") << kGarbage << 0 << false << true << false;
    QTest::newRow("request 2 status 3") << 0 << 3 << true << false << false;
    QTest::newRow("request 2 status 4") << 0 << 4 << true << false << false;
    QTest::newRow("request 2 status 7") << 0 << 7 << true << false << false;
    QTest::newRow("request 2 status 1") << 0 << 1 << true << false << true;
    QTest::newRow("request 2 status 2") << 0 << 2 << true << false << true;
    QTest::newRow("request 2 silent") << 0 << kSilent << true << false << true;
    QTest::newRow("request 2 malformed") << 0 << kGarbage << true << false << true;
    QTest::newRow("both silent") << kSilent << kSilent << false << false << true;
}

void TestTableSend::failedRequests() {
    QFETCH(int, answer1);
    QFETCH(int, answer2);
    QFETCH(bool, block1Sent);
    QFETCH(bool, block2Sent);
    QFETCH(bool, message);

    Rig rig;
    const Bytes old = imageWith(kOld1, kOld2);
    rig.image.update(old.data());
    rig.peer.setResponder(scripted({answer1, answer2}));
    std::unique_ptr<TTableForm> form(rig.newForm());
    setFields(form.get(), kNewValues);
    control<QPushButton>(*form, "btnRec1")->click();

    // Request 2 goes out whatever became of request 1, and polling always resumes.
    const std::vector<std::string> order = {"pause", "wait 600", "write 130", "write 137",
                                            "resume"};
    QCOMPARE(rig.log.events(), order);
    QCOMPARE(rig.errors,
             message ? QStringList{"Таблица заданий|Задание не передано."} : QStringList{});
    // Each block's copy changes only when its own write was accepted, so a failed request leaves
    // that block's old values.
    QCOMPARE(rig.image.setpoints().block1, block1Sent ? kNew1 : kOld1);
    QCOMPARE(rig.image.setpoints().block2, block2Sent ? kNew2 : kOld2);

    // The window keeps what was sent; the next one shows the copy as it now stands.
    QCOMPARE(shown(form.get()), kNewValues);
    std::unique_ptr<TTableForm> reopened(rig.newForm());
    const Values now = shown(reopened.get());
    // The new form shows the new value only where that field's block was accepted. With request 1
    // silent, for example, doser 1 reopens at 100 while doser 5 shows 272.
    for (const task::Field& f : task::kFields) {
        const bool sent = f.block == 1 ? block1Sent : block2Sent;
        const QString name = QLatin1String(f.name);
        QCOMPARE(now.at(name), sent ? kNewValues.at(name) : kOldValues.at(name));
    }
}

void TestTableSend::answeringNoSendsNothing() {
    Rig rig;
    // The confirmation is answered No, so the form has to stop before it pauses polling.
    rig.answerYes = false;
    rig.peer.setResponder(scripted({0, 0}));
    std::unique_ptr<TTableForm> form(rig.newForm());
    setFields(form.get(), kNewValues);
    control<QPushButton>(*form, "btnRec1")->click();
    QCOMPARE(rig.confirms.size(), 1);

    // A read sent afterwards is the first thing the peer sees: nothing went before it.
    rig.link.Trans(1, 0, 1, 0, 0, 130);
    QCOMPARE(rig.link.result(), 0u);
    const std::vector<std::string> order = {"read"};
    QCOMPARE(rig.log.events(), order);
    QVERIFY(rig.errors.isEmpty());
    // Nothing ever wrote to the image here, so the copy still holds empty blocks.
    QCOMPARE(rig.image.setpoints().block1, task::Block1{});
    QCOMPARE(rig.image.setpoints().block2, task::Block2{});
}

void TestTableSend::closedPortShowsTheError() {
    Rig rig;
    const Bytes old = imageWith(kOld1, kOld2);
    rig.image.update(old.data());
    // The link is closed before the click, so no request can reach the peer.
    rig.link.close();
    std::unique_ptr<TTableForm> form(rig.newForm());
    setFields(form.get(), kNewValues);
    control<QPushButton>(*form, "btnRec1")->click();

    // The pause and the 600 ms wait still happen and polling still resumes, but no write falls
    // between them.
    const std::vector<std::string> order = {"pause", "wait 600", "resume"};
    QCOMPARE(rig.log.events(), order);
    // A closed port is reported with the same message as a failed write.
    QCOMPARE(rig.errors, QStringList{"Таблица заданий|Задание не передано."});
    QCOMPARE(rig.image.setpoints().block1, kOld1);
    QCOMPARE(rig.image.setpoints().block2, kOld2);
}

void TestTableSend::textInAFieldSendsItsMinimum() {
    Rig rig;
    rig.peer.setResponder(scripted({0, 0}));
    std::unique_ptr<TTableForm> form(rig.newForm());
    setFields(form.get(), kNewValues);
    // Typed text that is no number: a setpoint, a code, a portion count, an empty field.
    const std::map<QString, QString> typed = {{"seZad5", "abc"},
                                              {"seKod6", "x"},
                                              {"sePortion1", "-"},
                                              {"seZad2", ""},
                                              {"sePortion2", "q"}};
    // Each field is emptied with select-all and Delete before typing, and the comparison confirms
    // the edit kept the non-number text.
    for (const auto& [name, text] : typed) {
        ClampSpinEdit* s = spin(form.get(), name);
        editOf(s)->selectAll();
        QTest::keyClick(editOf(s), Qt::Key_Delete);
        if (!text.isEmpty())
            QTest::keyClicks(editOf(s), text);
        QCOMPARE(editOf(s)->text(), text);
    }
    control<QPushButton>(*form, "btnRec1")->click();

    const auto requests = rig.peer.requests();
    QCOMPARE(requests.size(), std::size_t(2));
    // Everything after the six header bytes is the block data.
    const Bytes data1(requests[0].payload.begin() + 6, requests[0].payload.end());
    const Bytes data2(requests[1].payload.begin() + 6, requests[1].payload.end());
    // Text that is no number goes out as the field's minimum: "abc" in doser 1's setpoint as 00
    // 00, "x" in doser 4's code as 00, "-" in furnace 1's portions as 01. The rest keeps
    // kNewValues.
    QCOMPARE(data1, (Bytes{0x00, 0x00, 0x03, 0x10, 0x00, 0x00, 0x01}));
    // In the same way, doser 2's empty setpoint goes as 00 00 and furnace 2's "q" goes as 01.
    QCOMPARE(data2,
             (Bytes{0x10, 0x01, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x09, 0x00, 0x01, 0x06, 0x01}));
    // The fields now show what went out.
    for (const auto& [name, text] : typed) {
        // Portion fields bottom out at 1, setpoints and codes at 0.
        const QString expected = name.startsWith("sePortion") ? "1" : "0";
        QCOMPARE(editOf(spin(form.get(), name))->text(), expected);
    }
}

void TestTableSend::noReadRequestBetweenPauseAndResume() {
    Rig rig;
    rig.peer.setResponder(scripted({0, 0}));
    // This is a real poll thread with a 5 ms cycle, and the station pauses and resumes it through
    // the pointer set next.
    TComThread thread(rig.link, rig.image);
    thread.setCyclePause(std::chrono::milliseconds(5));
    rig.station.thread = &thread;
    thread.start();

    auto reads = [&rig] {
        int n = 0;
        for (const std::string& e : rig.log.events())
            n += e == "read";
        return n;
    };
    // At least two reads show the thread is polling before the send starts.
    QTRY_VERIFY_WITH_TIMEOUT(reads() >= 2, 10000);

    std::unique_ptr<TTableForm> form(rig.newForm());
    setFields(form.get(), kNewValues);
    control<QPushButton>(*form, "btnRec1")->click();
    // Counting the reads here and then waiting for one more proves polling came back after the
    // send.
    const int readsAtResume = reads();
    QTRY_VERIFY_WITH_TIMEOUT(reads() > readsAtResume, 10000);
    thread.stop();

    const std::vector<std::string> events = rig.log.events();
    const auto pause = std::find(events.begin(), events.end(), "pause");
    const auto resume = std::find(events.begin(), events.end(), "resume");
    QVERIFY(pause != events.end() && resume != events.end());
    // A read before the pause shows the thread was live, so the check that follows is not met
    // trivially.
    QVERIFY(std::find(events.begin(), pause, "read") != pause);
    const std::vector<std::string> during(pause + 1, resume);
    const std::vector<std::string> expected = {"wait 600", "write 130", "write 137"};
    // Only the wait and the two writes may fall between pause and resume; a read there would mean
    // the poll thread kept running.
    QCOMPARE(during, expected);
    QVERIFY(std::find(resume, events.end(), "read") != events.end());
    QVERIFY(rig.errors.isEmpty());
    QCOMPARE(rig.image.setpoints().block2, kNew2);
}

// The controller holds values the fields cannot take (set at the plant's own panel): doser 3's
// setpoint 1200 kg, doser 5's material code 9, 25 portions for furnace 2. Each such field shows
// its nearest value in red with the held one in its tool tip, and the confirmation names every
// value the send would change, the operator's own change and the clamped ones alike.
void TestTableSend::heldValuesOutsideTheFieldsAreShownAndAsked() {
    Rig rig;
    task::Block2 held2 = kOld2;
    held2[2] = 9;                      // doser 5, code (its field admits 0 to 8)
    held2[9] = 0xB0, held2[10] = 0x04; // doser 3, 1200 kg
    held2[12] = 25;                    // furnace 2, portions
    // The image carries the old block 1 and the held block 2.
    const Bytes old = imageWith(kOld1, held2);
    rig.image.update(old.data());
    rig.peer.setResponder(scripted({0, 0}));
    std::unique_ptr<TTableForm> form(rig.newForm());

    const QColor red(0xFF, 0, 0);
    // The held values the fields cannot take, keyed by field name, with the text each tool tip has
    // to carry.
    const std::map<QString, QString> outside = {
        {"seZad4", "1200"}, {"seKod1", "9"}, {"sePortion2", "25"}};
    // Each such field shows its nearest allowed value: 1200 kg clamps to 1000, code 9 to 8, and 25
    // portions to 9.
    Values expected = kOldValues;
    expected["seZad4"] = 1000;
    expected["seKod1"] = 8;
    expected["sePortion2"] = 9;
    QCOMPARE(shown(form.get()), expected);
    for (const task::Field& f : task::kFields) {
        const QString name = QLatin1String(f.name);
        ClampSpinEdit* s = spin(form.get(), name);
        const auto it = outside.find(name);
        if (it == outside.end()) {
            // Fields whose held value fits stay unmarked, so only the three clamped ones are red.
            QVERIFY2(editOf(s)->palette().color(QPalette::Text) != red, qPrintable(name));
            QVERIFY2(s->toolTip().isEmpty(), qPrintable(name));
        } else {
            QVERIFY2(editOf(s)->palette().color(QPalette::Text) == red, qPrintable(name));
            QCOMPARE(s->toolTip(), "В контроллере: " + it->second);
        }
    }

    // The operator changes doser 1 only; "Нет" sends nothing.
    spin(form.get(), "seZad5")->setValue(150);
    rig.answerYes = false;
    control<QPushButton>(*form, "btnRec1")->click();
    // The three clamped values are listed as changes next to the operator's own, since sending
    // would overwrite the held ones.
    const QString question = "Таблица заданий|Вы действительно желаете передать задание?\n\n"
                             "Задание изменится:\n"
                             "Дозатор 1: 100 → 150\n"
                             "Дозатор 3: 1200 → 1000\n"
                             "Дозатор 5, код материала: 9 → 8\n"
                             "Печь 2, количество порций: 25 → 9";
    QCOMPARE(rig.confirms, QStringList{question});
    // After No nothing reaches the line, the log stays empty and the copy still holds the held
    // block 2.
    QVERIFY(rig.peer.requests().empty());
    QVERIFY(rig.log.events().empty());
    QCOMPARE(rig.image.setpoints().block2, held2);

    // "Да" sends what the fields show.
    rig.answerYes = true;
    control<QPushButton>(*form, "btnRec1")->click();
    // Fields and copy are unchanged, so the second click asks the same question.
    QCOMPARE(rig.confirms, (QStringList{question, question}));
    const auto requests = rig.peer.requests();
    QCOMPARE(requests.size(), std::size_t(2));
    const Bytes data1(requests[0].payload.begin() + 6, requests[0].payload.end());
    const Bytes data2(requests[1].payload.begin() + 6, requests[1].payload.end());
    // Block 1 sends doser 1's 150 as 96 00, with the old doser 4 and furnace 1 values.
    QCOMPARE(data1, (Bytes{0x96, 0x00, 0x01, 0xC8, 0x00, 0x02, 0x03}));
    // Block 2 sends the clamped values, code 8 for doser 5, E8 03 = 1000 kg for doser 3 and 9
    // portions for furnace 2, beside the old rest.
    QCOMPARE(data2,
             (Bytes{0x2C, 0x01, 0x08, 0x90, 0x01, 0x05, 0xF4, 0x01, 0x06, 0xE8, 0x03, 0x07, 0x09}));
    QVERIFY(rig.errors.isEmpty());
    // The controller now holds what the fields show: no field is marked.
    for (const auto& [name, value] : outside) {
        ClampSpinEdit* s = spin(form.get(), name);
        QVERIFY2(editOf(s)->palette().color(QPalette::Text) != red, qPrintable(name));
        QVERIFY2(s->toolTip().isEmpty(), qPrintable(name));
    }
}

// QTEST_MAIN supplies main with the Qt application the widgets need and runs the private slots in
// their declared order.
QTEST_MAIN(TestTableSend)
#include "TableSendTest.moc"
