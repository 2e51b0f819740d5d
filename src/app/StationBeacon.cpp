/*
 * Keeps each working folder's running station reachable over a local socket. listen removes a
 * stale socket and serves on the first usable path from socketPaths, while askToRaise, run by a
 * second start, tries the same paths as a client. Each accepted client gets its own deadline timer
 * and line buffer; answer reads into that buffer, raises the station and replies for an exact
 * request, and drops the client for anything else. clients_ counts the connections not yet freed,
 * which is how kMaxClients is enforced.
 */
#include "StationBeacon.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kRequest = QByteArrayLiteral("raise");
const QByteArray kAnswer = QByteArrayLiteral("raised\n");

enum class Stands { Nothing, Socket, Other };

Stands whatStands(const QString& path) {
    // lstat does not follow links, so a symbolic link at the path counts as Other and is never
    // removed.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Stands::Nothing;
    return S_ISSOCK(st.st_mode) ? Stands::Socket : Stands::Other;
}

// A client that is done with, for good or ill: closed at once, freed later.
void drop(QLocalSocket* client) {
    // abort closes the socket without flushing what was written; deleteLater frees it once control
    // is back in the event loop, because drop runs inside the client's own signal handlers.
    client->abort();
    client->deleteLater();
}

int remaining(const QDeadlineTimer& deadline) {
    // An expired deadline gives 0, never a negative wait.
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

} // namespace

StationBeacon::StationBeacon(std::function<void()> raise, QObject* parent)
    : QObject(parent), raise_(std::move(raise)) {}

StationBeacon::~StationBeacon() {
    close();
}

QStringList StationBeacon::socketPaths(const QString& workDir) {
    const QFileInfo info(workDir);
    // The canonical path makes every name of one folder, whether through links or "..", lead to
    // the same sockets; a folder that does not exist falls back to its absolute path.
    QString folder = info.canonicalFilePath();
    if (folder.isEmpty())
        folder = info.absoluteFilePath();
    // A socket address holds the path and its terminating zero.
    const auto fits = [](const QString& path) {
        return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
    };
    QStringList paths;
    const QString own = folder + QStringLiteral("/.korvel.sock");
    if (fits(own))
        paths << own;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        // The first 16 hex digits of the SHA-1 of the folder path name the runtime socket, so each
        // folder gets its own name, the same in every run.
        const QByteArray hash =
            QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        const QString shared = QDir::cleanPath(runtime) +
                               QStringLiteral("/korvel-%1.sock").arg(QString::fromLatin1(hash));
        if (fits(shared))
            paths << shared;
    }
    return paths;
}

bool StationBeacon::listen(const QString& workDir, QString* error) {
    // Calling listen again first gives up the socket held so far.
    close();
    const QStringList paths = socketPaths(workDir);
    if (paths.isEmpty()) {
        *error = QStringLiteral("the working folder's path is too long for a socket, and "
                                "XDG_RUNTIME_DIR names no folder");
        return false;
    }
    QStringList why;
    for (const QString& path : paths) {
        // The lock proves that no other station listens here: a socket under the name was
        // left by one that ended without closing. Anything else is not the station's to remove.
        switch (whatStands(path)) {
        case Stands::Socket:
            ::unlink(QFile::encodeName(path).constData());
            break;
        case Stands::Other:
            why << path + QStringLiteral(": something other than a socket stands there");
            continue;
        case Stands::Nothing:
            break;
        }
        auto* server = new QLocalServer(this);
        // Only the same user may connect.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path)) {
            server_ = server;
            connect(server_, &QLocalServer::newConnection, this, &StationBeacon::takeClients);
            return true;
        }
        why << path + QStringLiteral(": ") + server->errorString();
        delete server;
    }
    *error = why.join(QStringLiteral("; "));
    return false;
}

void StationBeacon::close() {
    if (!server_)
        return;
    server_->close(); // removes the socket file
    delete server_;
    server_ = nullptr;
}

QString StationBeacon::path() const {
    return server_ ? server_->fullServerName() : QString();
}

void StationBeacon::takeClients() {
    // Takes every connection that is pending now, not only one per signal.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        if (clients_ >= kMaxClients) {
            drop(client);
            continue;
        }
        ++clients_;
        // The count falls only when the socket is freed, whether it was answered, timed out or
        // disconnected.
        connect(client, &QObject::destroyed, this, [this] { --clients_; });
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // Dropped at the deadline whatever it sent by then; one that was answered has long
        // gone.
        auto* deadline = new QTimer(client);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, client, [client] { drop(client); });
        // The timer is the client's child, so it goes away together with the client.
        deadline->start(deadline_);
        // The partial line is held by the readyRead lambda, so it survives between reads of the
        // same client.
        auto line = std::make_shared<QByteArray>();
        connect(client, &QLocalSocket::readyRead, client,
                [this, client, line] { answer(client, line.get()); });
    }
}

void StationBeacon::answer(QLocalSocket* client, QByteArray* line) {
    if (client->state() != QLocalSocket::ConnectedState)
        return; // answered or dropped already
    // Never more than the bound and one byte: that alone shows a request too long.
    *line += client->read(kLineBound + 1 - line->size());
    // The request ends at the first newline; anything after it is ignored.
    const qsizetype end = line->indexOf('\n');
    if (end < 0) {
        // With kLineBound at 64, a 65th byte with no newline drops the client; a shorter line
        // waits for the next read.
        if (line->size() > kLineBound)
            drop(client);
        return;
    }
    // Only exactly "raise" before the newline is served; any other line, even a longer one that
    // starts with it, is dropped.
    if (line->left(end) != kRequest) {
        drop(client);
        return;
    }
    raise_();
    client->write(kAnswer);
    client->disconnectFromServer(); // once the answer is out
}

bool StationBeacon::askToRaise(const QString& workDir, std::chrono::milliseconds timeout) {
    // One deadline covers the whole attempt, shared by every path and every wait.
    const QDeadlineTimer deadline(timeout);
    for (const QString& path : socketPaths(workDir)) {
        if (whatStands(path) != Stands::Socket)
            continue;
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(remaining(deadline)))
            continue; // a socket nobody listens on any more
        socket.write(kRequest + '\n');
        // A station that took the connection but could not be written to ends the attempt; no
        // later path is tried.
        if (!socket.waitForBytesWritten(remaining(deadline)))
            return false;
        // Waits for a whole line, and gives up once more than kLineBound bytes came without one or
        // the deadline passed.
        while (!socket.canReadLine() && socket.bytesAvailable() <= kLineBound &&
               socket.waitForReadyRead(remaining(deadline))) {
        }
        // readLine(kLineBound + 1) reads at most kLineBound bytes, so an oversized answer cannot
        // match.
        return socket.canReadLine() && socket.readLine(kLineBound + 1) == kAnswer;
    }
    // No path led to a station that answered.
    return false;
}
