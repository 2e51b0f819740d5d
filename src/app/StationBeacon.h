#pragma once
// The running station's answer to a second start in its working folder. The station that
// holds the folder's lock listens on a local socket of the folder's own: .korvel.sock in the
// folder, or korvel-<hash>.sock in the runtime folder when the folder's path is too long for
// a socket address or the folder takes no socket. A second start that finds the folder busy
// sends "raise\n"; the station comes to the front and answers "raised\n".
//
// The listener never waits for a client on the window thread: it reads what has come, and a
// client that sends anything but the request, more than a line, or nothing within the
// deadline is dropped. The socket file is the owner's alone and goes at an orderly stop.
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

class QLocalServer;
class QLocalSocket;

class StationBeacon : public QObject {
    Q_OBJECT
public:
    // `raise` brings the station to the front; it is called once for each request.
    explicit StationBeacon(std::function<void()> raise, QObject* parent = nullptr);
    ~StationBeacon() override;

    // Listens for the folder, on the first of its socket paths that takes a socket. Only the
    // holder of the folder's lock may call it: it removes a socket that a station ended
    // without closing left behind. False when no socket could be made: *error says why.
    bool listen(const QString& workDir, QString* error);
    // Stops listening; the socket file goes.
    void close();
    // The socket listened on; empty when none.
    QString path() const;

    // How long a client may take to send its request before it is dropped.
    void setClientDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

    // The second start: asks the station running in the folder to come to the front, waiting
    // at most `timeout` in all. True once the station answered that it did.
    static bool askToRaise(const QString& workDir, std::chrono::milliseconds timeout);

    // The paths the folder's socket may have, in the order they are tried: in the folder when
    // the path fits a socket address, then in the runtime folder.
    static QStringList socketPaths(const QString& workDir);

    static constexpr qsizetype kLineBound = 64; // a longer request is dropped
    static constexpr int kMaxClients = 16;      // clients beyond are dropped at once

private:
    void takeClients();
    void answer(QLocalSocket* client, QByteArray* line);

    std::function<void()> raise_;
    QLocalServer* server_ = nullptr;
    std::chrono::milliseconds deadline_{2000};
    int clients_ = 0;
};
