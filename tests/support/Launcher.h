#pragma once
// Every program a test starts and watches (the station, the simulator, the broker, the tools
// they need) is started here, one way: its path, arguments, environment and working folder;
// what it must say before the test goes on (a line on its output, READY=1 on a notify socket
// of the test's own, a port that takes connections); its end by a signal and a bounded wait, a
// kill only as the last resort; and everything it wrote, kept for the failure messages.
//
// A plain fork and exec, not QProcess and not posix_spawn: both start the child sharing the
// parent's memory until exec, which ThreadSanitizer cannot follow, and thread tests start the
// simulator and the broker too. Between fork and exec the child makes only system calls.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

class NotifySocket;

namespace launch {

using std::chrono::milliseconds;

enum class Stream { Output, Errors };

// What tells that the program is up.
struct Ready {
    enum class Kind { Started, Line, Notify, Port };
    Kind kind = Kind::Started;
    std::string prefix;             // Line: a whole line that starts with it (empty: any line)
    Stream stream = Stream::Output; // Line: on which output
    int port = 0;                   // Port: 127.0.0.1:port takes a connection

    static Ready started() { return {}; }
    static Ready line(std::string prefix = {}, Stream on = Stream::Output) {
        return {Kind::Line, std::move(prefix), on, 0};
    }
    static Ready notify() { return {Kind::Notify, {}, Stream::Output, 0}; }
    static Ready listening(int port) { return {Kind::Port, {}, Stream::Output, port}; }
};

struct Program {
    std::string path; // a name without a slash is looked up in PATH
    std::vector<std::string> args;
    std::vector<std::string> env;   // NAME=VALUE over the test's own environment; the last wins
    std::vector<std::string> unset; // names taken out of the test's environment
    std::string workDir;            // empty: the test's own
    // When set, the error output goes into this file (made anew) instead of a pipe: a file is
    // what a service's error output is, and it stays for reading after the end.
    std::string errorFile;
    bool input = false; // a pipe to the standard input (otherwise /dev/null)
    // Ready::notify(): the notify socket's path (NOTIFY_SOCKET, set ahead of env, so that a
    // test that gives its own in env listens itself).
    std::string notifySocket;
    std::vector<std::pair<int, long long>> limits; // setrlimit(resource, value) in the child
    Ready ready;
};

class Process {
public:
    // Starts the program at once; started() says whether the fork came off. A program that
    // cannot be executed ends with 127.
    explicit Process(Program program);
    ~Process(); // one still running is stopped (SIGTERM, 10 s, then SIGKILL)
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const Program& program() const { return program_; }

    // Waits for what program().ready names; false when the program ended first or the time
    // ran out (describe() then says which).
    bool waitReady(milliseconds timeout);
    // The line that made a Ready::line() program ready.
    std::string readyLine() const;
    // Waits until `ready` holds, checking it whenever the program writes and every `step`;
    // false when the program ended without it or the time ran out.
    bool waitUntil(const std::function<bool()>& ready, milliseconds timeout,
                   milliseconds step = milliseconds(20));
    // Waits until `text` has appeared `count` times in what the program wrote (either output).
    bool waitForOutput(const std::string& text, milliseconds timeout, int count = 1);
    // The number of times `text` appears in what it wrote.
    int occurrences(const std::string& text) const;
    // True once the program catches `sig` (its handler is installed).
    bool catches(int sig) const;

    void write(const std::string& text); // to the standard input
    void closeInput();
    void signal(int sig);

    bool running();
    // Waits for the end; true when it came within the time.
    bool waitForEnd(milliseconds timeout);
    // `sig`, a bounded wait for the end, SIGKILL when the time is up (killed() says so).
    // The exit code as exitCode() gives it.
    int stop(milliseconds grace = milliseconds(10000), int sig = SIGTERM);

    // After the end: waitpid's status; the exit code, or 128 + the signal that ended it; -1
    // while running.
    int rawStatus() const { return status_; }
    int exitCode() const;
    bool exited() const;
    bool signalled() const;
    bool killed() const { return killed_; }

    std::string output() const; // the standard output so far
    std::string errors() const; // the error output so far (the file's, with errorFile)
    // The program, its arguments, how it stands and the end of what it wrote: for a failure
    // message.
    std::string describe() const;

    NotifySocket* notify() const { return notify_.get(); }

private:
    void read();
    void reap(bool block);
    bool waitEnd(milliseconds timeout);

    Program program_;
    std::unique_ptr<NotifySocket> notify_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int status_ = -1;
    bool ended_ = false;
    bool killed_ = false;
    int in_ = -1;
    int out_ = -1, err_ = -1;  // the read ends, read by reader_
    bool outputEnded_ = false; // under mutex_: the reader met the end of both
    int wake_[2] = {-1, -1};   // ends the reader early
    std::string startError_;

    mutable std::mutex mutex_;
    std::condition_variable wrote_;
    std::string outText_, errText_;
    std::thread reader_;
};

// Runs a program to its end (`timeout` at most, then killed) and returns its exit code as
// Process::exitCode() gives it; `describe`, when given, receives Process::describe().
int run(Program program, milliseconds timeout, std::string* describe = nullptr);

} // namespace launch
