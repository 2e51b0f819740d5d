#include "StationRoot.h"

#include "ActiveAlarmsUnit.h"
#include "AttentionUnit.h"
#include "Colours.h"
#include "DayTables.h"
#include "ErrorOutput.h"
#include "FreePages.h"
#include "HistoryUnit.h"
#include "IsoTime.h"
#include "JurnalUnit.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "MnemoUnit.h"
#include "ProtocolUnit.h"
#include "RapDlgUnit.h"
#include "SmallForms.h"
#include "TableUnit.h"
#include "Version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

StationRoot::StationRoot(const Options& options)
    : dm_(
          options.workDir,
          // Alarms, link events and write failures, from the poll thread or this one.
          [this](const QString& text, QRgb colour, EventTag tag) {
              if (QThread::currentThread() == QCoreApplication::instance()->thread() && holding_) {
                  held_.push_back({text, colour, tag});
                  return;
              }
              if (main_)
                  main_->AvariaMemo(text, colour, tag);
          },
          // A failed journal write (on this thread) shows in the event list without a journal
          // record.
          [this](const QString& text, QRgb colour, EventTag) {
              if (main_)
                  main_->AvariaMemoNoJournal(text, colour);
          }) {
    if (!options.device.isEmpty())
        dm_.setDeviceOverride(options.device);
    // The main window: its creation opens the port, starts the poll thread and reports the
    // start. Before that, the window is connected and what the last run could not write goes
    // to its days' tables, ahead of this run's first record.
    form_ = std::make_unique<TMainFormKorvel>(
        dm_, TMainFormKorvel::Paths{options.settingsFile, options.workDir}, nullptr,
        [this, options](TMainFormKorvel& window) {
            attach(window);
            startPublishing(options);
            holding_ = true;
            dm_.recoverUnwritten();
        });
    holding_ = false;
    for (const Held& h : std::exchange(held_, {}))
        main_->AvariaMemo(h.text, h.colour, h.tag);
    TMainFormKorvel& form = *form_;
    TDM& dm = dm_;
    const QString workDir = options.workDir;
    const auto lang = [&form] { return form.langFilePath(); };
    form.setViewFactory(TMainFormKorvel::View::TabZad, [&dm, lang]() -> QWidget* {
        return new TTableForm(dm.setpointSend(), lang());
    });
    form.setViewFactory(TMainFormKorvel::View::Mnemo, [&dm, lang, this]() -> QWidget* {
        return new TMnemoForm(
            dm.processImage(), chargeFlow_, [&dm] { return dm.linkFailureCount(); }, lang());
    });
    form.setViewFactory(TMainFormKorvel::View::History, [workDir, lang]() -> QWidget* {
        return new THistoryForm(workDir, lang(), nullptr, [](const QString& text) -> QWidget* {
            auto* desk = new TDeskForm;
            desk->setText(text);
            return desk;
        });
    });
    form.setViewFactory(TMainFormKorvel::View::Jurnal,
                        [workDir, lang]() -> QWidget* { return new TJurnalForm(workDir, lang()); });
    form.setViewFactory(TMainFormKorvel::View::Protocol, [workDir, lang]() -> QWidget* {
        return new TProtocolForm(workDir, lang());
    });
    form.setRaportHandler([workDir, lang, &form] { runShiftReport(workDir, lang(), &form); });
    form.setViewFactory(TMainFormKorvel::View::Alarms, [&dm, &form, lang]() -> QWidget* {
        return new TActiveAlarmsForm(dm.alarms(), lang(), [&form](const std::vector<int>& ids) {
            form.reportAcknowledged(ids);
        });
    });
    form.setAlarms(dm.alarms());
    form.setAttentionFactory(
        [&dm, lang]() -> QWidget* { return new TAttentionForm(dm.processImage(), lang()); });
    form.showMaximized();
    // The mimic window.
    form.openView(TMainFormKorvel::View::Mnemo);
    giveBack_.setInterval(std::chrono::minutes(1));
    QObject::connect(&giveBack_, &QTimer::timeout, [] { freepages::giveBack(); });
    giveBack_.start();
}

StationRoot::~StationRoot() {
    // The window goes first (its closing writes the exit record and stops polling); the
    // data module then saves what could not be written. Polling has stopped before the
    // window is let go, whether or not it was closed.
    dm_.stopPolling();
    dm_.setWindowCalls({});
    // The network goes before the window it tells: the link it last told of is "stopped",
    // then its last word is "offline".
    dm_.setNetworkHooks({});
    if (network_)
        network_->link("stopped");
    network_.reset();
    main_ = nullptr;
    form_.reset();
}

void StationRoot::attach(TMainFormKorvel& window) {
    main_ = &window;
    const TComThread* t = &dm_.pollSignals();
    TMainFormKorvel* w = &window;
    TDM* dm = &dm_;
    // Everything the poll cycle tells the windows takes one ordered channel, the window's event
    // queue: the signals are taken on the poll thread (connected directly, the thread itself
    // their context) and handed to the queue, which runs them on the window thread in the
    // order they were made, among the events. The link status and icon, unless the port was
    // opened again since: the opening's own text (its error, most of all) is the newer truth.
    const auto onPollThread = Qt::DirectConnection;
    QObject::connect(
        t, &TComThread::statusChanged, t,
        [w, dm](const QString& text, QRgb colour, unsigned opening) {
            w->postToWindow([w, dm, text, colour, opening] {
                if (opening == dm->portOpenings())
                    w->setLinkStatus(text, colour);
            });
        },
        onPollThread);
    QObject::connect(
        t, &TComThread::iconChanged, t,
        [w, dm](int icon, unsigned opening) {
            w->postToWindow([w, dm, icon, opening] {
                if (opening == dm->portOpenings())
                    w->setLinkIcon(icon);
            });
        },
        onPollThread);
    QObject::connect(
        t, &TComThread::stopColour, t,
        [w](QRgb colour) { w->postToWindow([w, colour] { w->setStopColour(colour); }); },
        onPollThread);
    QObject::connect(
        t, &TComThread::attentionColour, t,
        [w](QRgb colour) { w->postToWindow([w, colour] { w->setAttentionColour(colour); }); },
        onPollThread);
    // Link events and failed steps are events: they take the event path of every other one.
    QObject::connect(
        t, &TComThread::linkEvent, t,
        [w, &dm = dm_](const QString& s, QRgb c) { w->AvariaMemo(s, c, dm.linkEventTag()); },
        onPollThread);
    QObject::connect(
        t, &TComThread::stepFailed, t,
        [w](const QString& step, const QString& why) {
            w->AvariaMemo(step + QStringLiteral(": ") + why, colours::kRed);
        },
        onPollThread);
    // Kept journal records are retried on the window thread, through the same channel.
    dm_.setWindowCalls([w](std::function<void()> call) { w->postToWindow(std::move(call)); });
}

void StationRoot::startPublishing(const Options& options) {
    mqtt::Config config = mqtt::Config::load(options.settingsFile);
    if (!config.password.isEmpty())
        mqtt::keepPasswordOutOfCoreDumps();
    if (!options.mqtt.isEmpty())
        config.url = options.mqtt;
    const mqtt::Checked checked = mqtt::check(config, options.settingsFile);
    const auto texts = dm_.texts();
    if (!checked.why.isEmpty()) {
        erroroutput::write(erroroutput::Warning,
                           "korvel: publishing to the MQTT broker is off: " + checked.why);
        main_->AvariaMemo(texts->lngMqttOff + QLatin1Char(' ') + checked.why, colours::kBlack);
        return;
    }
    if (!checked.publish)
        return;
    mqtt::Publisher::Options o;
    o.broker = checked.broker;
    o.topic = config.topic;
    o.user = config.user;
    o.password = config.password;
    o.caFile = config.caFile;
    if (options.mqttBackoffMs > 0)
        o.firstBackoffMs = o.maxBackoffMs = options.mqttBackoffMs;
    o.run = started_;
    QJsonObject online;
    online.insert("version", QString::fromLatin1(kKorvelVersion));
    // The language file the texts of the messages come from; empty: the built-in Russian.
    online.insert("language", QFileInfo(main_->langFilePath()).fileName());
    online.insert("prefix", config.topic);
    o.online = online;
    // Told on the network thread; the window's event path takes it from there. Publishing is
    // the station's own affair, not the plant's: its trouble is a message (journal code 0),
    // never an alarm among the plant's.
    network_ = std::make_unique<mqtt::PlantPublisher>(o, [this](const mqtt::News& news) {
        const auto t = dm_.texts();
        switch (news.kind) {
        case mqtt::News::Kind::Stopped:
            main_->AvariaMemo(t->lngMqttStopped + QLatin1Char(' ') + news.why, colours::kBlack);
            break;
        case mqtt::News::Kind::Dropping:
            main_->AvariaMemo(t->lngMqttDropping.arg(news.drops), colours::kBlack);
            break;
        case mqtt::News::Kind::Works:
            main_->AvariaMemo(t->lngMqttWorks, colours::kBlue);
            break;
        }
    });
    mqtt::PlantPublisher* net = network_.get();
    // A language switched: the status says which texts the messages now carry.
    main_->setLanguageListener([net, online](const QString& file) mutable {
        online.insert("language", QFileInfo(file).fileName());
        net->publisher().setOnline(online);
    });
    const auto line = [this](const AlarmEntry& e) {
        return mqtt::AlarmLine{AlarmStates::key(e.id),
                               AlarmStates::stateName(e.state),
                               AlarmStates::text(e.id, *dm_.texts()),
                               e.came,
                               e.cleared,
                               e.acknowledgedAt};
    };
    const auto lines = [line](const std::vector<AlarmEntry>& entries) {
        std::vector<mqtt::AlarmLine> out;
        out.reserve(entries.size());
        for (const AlarmEntry& e : entries)
            out.push_back(line(e));
        return out;
    };
    // Every change of an alarm's state, from either thread, in the order the states made them.
    dm_.alarms().setObserver([net, line, lines](const AlarmEntry& after, AlarmTransition transition,
                                                const std::vector<AlarmEntry>& notNormal) {
        net->alarm(AlarmStates::transitionName(transition), line(after), lines(notNormal));
    });
    net->alarms(lines(dm_.alarms().list()), QDateTime::currentDateTime());
    dm_.setNetworkHooks({
        [net](const TDM::NetworkEvent& e) {
            net->event(e.text, kindName(e.tag.kind),
                       e.tag.alarm >= 0 ? AlarmStates::key(e.tag.alarm) : QString(), e.time);
        },
        [net](const DoseRecord& record) { net->dose(record); },
        [net](const ImageData& image) { net->goodAnswer(image); },
        [net](const char* state, const QString& reason) { net->link(state, reason); },
        // A cycle's doses are in the table: the shift's totals change.
        [this, workDir = options.workDir] { publishShift(workDir); },
    });
    // At start, and each time a shift begins (this thread only).
    shiftPublished_ = views::shiftAt(QDateTime::currentDateTime());
    publishShift(options.workDir);
    QObject::connect(&shiftWatch_, &QTimer::timeout, [this, workDir = options.workDir] {
        const views::ShiftOf now = views::shiftAt(QDateTime::currentDateTime());
        if (now != shiftPublished_) {
            shiftPublished_ = now;
            publishShift(workDir);
        }
    });
    shiftWatch_.start(60 * 1000);
}

void StationRoot::publishShift(const QString& workDir) {
    // Told from either thread; the shift is taken and its tables are read on the network
    // thread, when the message goes, with the texts of that moment.
    network_->publisher().state(
        "shift",
        [workDir, &dm = dm_] {
            const QDateTime now = QDateTime::currentDateTime();
            const views::ShiftOf shift = views::shiftAt(now);
            report::MemTable records;
            QString error;
            // The shift under way: a table not begun yet holds none of its doses.
            const views::ShiftResult read =
                views::collectShift(workDir, shift.date, shift.shift, *dm.texts(), &records, &error,
                                    views::DayTable::MayBeMissing);
            QJsonObject o;
            o.insert("time", mqtt::isoTime(now));
            o.insert("date", shift.date.toString(Qt::ISODate));
            o.insert("shift", shift.shift);
            QJsonArray totals;
            const views::ShiftTotals sums = views::shiftTotals(records);
            for (const views::ShiftTotal& t : sums.totals)
                totals.append(QJsonObject{{"material", t.material},
                                          {"mode", t.automatic ? "automatic" : "manual"},
                                          {"doses", qint64(t.doses)},
                                          {"weight", qint64(t.weight)}});
            o.insert("totals", totals);
            o.insert("charges", qint64(sums.charges));
            // A table that cannot be read is said so, not given as a shift without doses.
            if (read == views::ShiftResult::ReadError)
                o.insert("error", error);
            return o;
        },
        1);
}
