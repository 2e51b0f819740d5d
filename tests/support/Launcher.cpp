/*
 * Starts a program with fork and execve. Its standard output and error output go to pipes (or the
 * error output to a file), and standard input comes from a pipe or /dev/null. A reader thread
 * copies both outputs into strings under a mutex and notifies wrote_; waits for readiness, for
 * text and for the end wake on that condition variable, on a notify socket or on the process's
 * pidfd. reap() records the exit status once and then lets the reader drain the pipes, so the
 * output is whole once the end is seen. A wake pipe lets the destructor end the reader even while
 * a descendant keeps the pipes open, and run() wraps one Process for a helper run to its end.
 */
#include "Launcher.h"

#include "NotifySocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace launch {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, so a passed deadline gives a wait of 0 rather than a negative one.
milliseconds left(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

// Everything before the first '='; a string without one is its own name.
std::string nameOf(const std::string& assignment) {
    return assignment.substr(0, assignment.find('='));
}

// The test's environment with the program's changes: names taken out, assignments over it.
std::vector<std::string> environment(const Program& p) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    const auto drop = [&env](const std::string& name) {
        std::erase_if(env, [&name](const std::string& e) { return nameOf(e) == name; });
    };
    for (const std::string& name : p.unset)
        drop(name);
    std::vector<std::string> assignments;
    if (p.ready.kind == Ready::Kind::Notify)
        assignments.push_back("NOTIFY_SOCKET=" + p.notifySocket);
    assignments.insert(assignments.end(), p.env.begin(), p.env.end());
    for (const std::string& a : assignments) {
        drop(nameOf(a));
        env.push_back(a);
    }
    return env;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The first whole line of `text` that starts with `prefix`, if any.
bool findLine(const std::string& text, const std::string& prefix, std::string* line) {
    // Only lines ended by '\n' count, so a last line still being written matches once its newline
    // arrives. An empty prefix matches the first whole line.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        if (text.compare(start, prefix.size(), prefix) == 0) {
            *line = text.substr(start, end - start);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Counts matches that do not overlap, resuming after each one: "aa" in "aaaa" counts 2. An empty
// search text counts 0.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); !what.empty() && at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Keeps the last size bytes behind "..."; a cut may fall inside a multibyte character.
std::string tail(const std::string& text, std::size_t size) {
    return text.size() <= size ? text : "..." + text.substr(text.size() - size);
}

// A program named without a folder, looked up in PATH as a shell does.
std::string resolve(const std::string& name) {
    // A name with a slash is used as given. Otherwise each PATH entry is tried in order, an empty
    // entry meaning the current folder, and the first executable match wins. With no match the
    // bare name goes to execve, which does not search PATH; if that fails, the child exits with
    // 127.
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + '/' + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

} // namespace

// The notify socket is made before the fork, so it is ready to receive before the program can send
// READY=1.
Process::Process(Program program) : program_(std::move(program)) {
    if (program_.ready.kind == Ready::Kind::Notify)
        notify_ = std::make_unique<NotifySocket>(QString::fromStdString(program_.notifySocket));
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> args{resolve(program_.path)};
    args.insert(args.end(), program_.args.begin(), program_.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(program_);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Each limit sets soft and hard values alike; in the child the resources are matched to these
    // by index into program_.limits.
    std::vector<rlimit> limits;
    for (const auto& [resource, value] : program_.limits)
        limits.push_back({rlim_t(value), rlim_t(value)});

    // -1 marks an end that was not made, so the closing loops below skip it.
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Each early failure leaves pid_ at -1, so started() is false and describe() shows
    // startError_.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        startError_ = "no pipe";
        return;
    }
    if (program_.errorFile.empty()) {
        if (::pipe2(err, O_CLOEXEC) != 0) {
            startError_ = "no pipe";
            return;
        }
    } else {
        // The file is truncated at each start; the parent closes its copy after the fork, and
        // errors() reads the file by name.
        err[1] = ::open(program_.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err[1] < 0) {
            startError_ = "cannot make " + program_.errorFile;
            return;
        }
    }
    if (program_.input && ::pipe2(in, O_CLOEXEC) != 0) {
        startError_ = "no pipe";
        return;
    }
    const int stdinFd = program_.input ? in[0] : null;
    const char* dir = program_.workDir.empty() ? nullptr : program_.workDir.c_str();
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies (a failed sanitizer check aborts it) takes its programs with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the child has already been reparented and
        // would never get the signal, so it exits.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(stdinFd, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (dir && ::chdir(dir) != 0)
            ::_exit(120);
        for (std::size_t i = 0; i < limits.size(); ++i)
            ::setrlimit(program_.limits[i].first, &limits[i]);
        // A signal mask survives fork and execve, so signals blocked in a test thread would stay
        // blocked in the program; the mask is emptied here.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes the child's ends, so the reader sees end of file once the child and its
    // descendants have closed theirs.
    for (int fd : {out[1], err[1], in[0], null})
        if (fd >= 0)
            ::close(fd);
    if (pid_ < 0) {
        startError_ = "fork failed";
        for (int fd : {out[0], err[0], in[1]})
            if (fd >= 0)
                ::close(fd);
        return;
    }
    out_ = out[0];
    err_ = err[0];
    in_ = in[1];
    // If pidfd_open fails, pidfd_ is -1 and waitEnd sleeps in 10 ms steps instead.
    pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    // The reader starts only after out_, err_ and wake_ are set, because it reads them without the
    // lock.
    reader_ = std::thread([this] { read(); });
}

// Stops the program first, so reap() lets the reader drain. A byte on the wake pipe then ends the
// reader even if a descendant keeps the outputs open.
Process::~Process() {
    if (started() && !ended_)
        stop();
    if (reader_.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
        reader_.join();
    }
    for (int fd : {in_, out_, err_, pidfd_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

// The reader: both outputs into memory as they come, until both end or the launcher ends.
void Process::read() {
    // poll waits without a timeout, and any event on the wake pipe ends the loop at once. A
    // finished stream gets fd -1, which poll ignores. The loop ends when both streams are
    // finished; with errorFile, err_ is -1 from the start.
    pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    char buf[4096];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 is end of file, meaning every writer has closed; a read error also ends that
            // stream.
            if (n <= 0) {
                fds[i].fd = -1; // its end; the descriptor closes with the launcher
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                (i == 0 ? outText_ : errText_).append(buf, std::size_t(n));
            }
            wrote_.notify_all();
        }
    }
    {
        std::lock_guard lock(mutex_);
        outputEnded_ = true;
    }
    wrote_.notify_all();
}

// Does nothing before a start or after the end is recorded; otherwise waitpid is non-blocking
// unless block is set, and it is retried on EINTR.
void Process::reap(bool block) {
    if (!started() || ended_)
        return;
    int st = 0;
    pid_t r;
    do
        r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
        status_ = st;
        ended_ = true;
        // What it wrote last may still be in the pipes: read to their end, so that the output
        // is whole once the end is seen (a child of its own may hold them open: 2 s at most).
        std::unique_lock lock(mutex_);
        wrote_.wait_for(lock, std::chrono::seconds(2), [this] { return outputEnded_; });
    }
}

bool Process::running() {
    reap(false);
    return started() && !ended_;
}

// Reaps, then sleeps on the pidfd, which becomes readable at the end, for the rest of the time.
// poll can return early on a signal, so the loop reaps again. Example: 100 ms without a pidfd
// takes about ten 10 ms steps.
bool Process::waitEnd(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        reap(false);
        if (!started() || ended_)
            return ended_;
        const milliseconds rest = left(deadline);
        if (rest.count() == 0)
            return false;
        if (pidfd_ >= 0) {
            // The process's descriptor becomes readable at its end.
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, int(rest.count()));
        } else {
            std::this_thread::sleep_for(std::min(rest, milliseconds(10))); // no pidfd: poll
        }
    }
}

bool Process::waitForEnd(milliseconds timeout) {
    return waitEnd(timeout);
}

// sig goes out only while the program runs. If it has not ended within grace, SIGKILL follows with
// a blocking reap; run() passes a grace of 0, which checks once and then kills.
int Process::stop(milliseconds grace, int sig) {
    if (running()) {
        ::kill(pid_, sig);
        if (!waitEnd(grace)) {
            ::kill(pid_, SIGKILL);
            killed_ = true;
            reap(true);
        }
    }
    return exitCode();
}

void Process::signal(int sig) {
    if (running())
        ::kill(pid_, sig);
}

// Uses 128 plus the signal, as a shell does: SIGTERM (15) gives 143, SIGKILL (9) gives 137; -1
// until the end is seen.
int Process::exitCode() const {
    if (!ended_)
        return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool Process::exited() const {
    return ended_ && WIFEXITED(status_);
}

bool Process::signalled() const {
    return ended_ && WIFSIGNALED(status_);
}

// ready is checked first and once more on the way out, so a condition met just as the program ends
// or the time runs out still counts. Between checks the wait wakes on new output or after step.
bool Process::waitUntil(const std::function<bool()>& ready, milliseconds timeout,
                        milliseconds step) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (ready())
            return true;
        if (!running() || left(deadline).count() == 0)
            return ready();
        std::unique_lock lock(mutex_);
        wrote_.wait_for(lock, std::min(step, left(deadline)));
    }
}

// Started is ready as soon as the fork succeeded. Notify waits in slices of 100 ms at most, so a
// program that ended is noticed; Line and Port go through waitUntil.
bool Process::waitReady(milliseconds timeout) {
    switch (program_.ready.kind) {
    case Ready::Kind::Started:
        return started();
    case Ready::Kind::Line:
        return waitUntil([&] { return !readyLine().empty(); }, timeout);
    case Ready::Kind::Notify: {
        const auto deadline = Clock::now() + timeout;
        while (!notify_->waitFor("READY=1", std::min(left(deadline), milliseconds(100))))
            if (!running() || left(deadline).count() == 0)
                return notify_->has("READY=1");
        return true;
    }
    case Ready::Kind::Port:
        return waitUntil([&] { return accepts(program_.ready.port); }, timeout);
    }
    return false;
}

std::string Process::readyLine() const {
    std::lock_guard lock(mutex_);
    std::string line;
    findLine(program_.ready.stream == Stream::Output ? outText_ : errText_, program_.ready.prefix,
             &line);
    return line;
}

bool Process::waitForOutput(const std::string& text, milliseconds timeout, int times) {
    return waitUntil([&] { return occurrences(text) >= times; }, timeout);
}

// Each output is counted separately and the counts are summed; with errorFile the error output is
// read from the file.
int Process::occurrences(const std::string& text) const {
    return count(output(), text) + count(errors(), text);
}

// SigCgt is the hexadecimal mask of caught signals, where bit sig-1 stands for sig: SIGTERM (15)
// is bit 14. Returns false when the file or the line is missing, as after the process has been
// reaped.
bool Process::catches(int sig) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Loops over partial writes and retries on EINTR; it stops without a word on an error or after
// closeInput(), and it blocks while the pipe is full.
void Process::write(const std::string& text) {
    for (std::size_t done = 0; in_ >= 0 && done < text.size();) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

// The program then reads end of file, and -1 turns later writes into no-ops.
void Process::closeInput() {
    if (in_ >= 0)
        ::close(in_);
    in_ = -1;
}

std::string Process::output() const {
    std::lock_guard lock(mutex_);
    return outText_;
}

// With errorFile, each call reads the whole file anew, so it stays readable after the end.
std::string Process::errors() const {
    if (!program_.errorFile.empty()) {
        std::ifstream f(program_.errorFile, std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        return text.str();
    }
    std::lock_guard lock(mutex_);
    return errText_;
}

// The state is one of: start error, running, killed, exit code, or signal; after it come the last
// 2000 bytes of each output.
std::string Process::describe() const {
    std::ostringstream d;
    d << program_.path;
    for (const std::string& a : program_.args)
        d << ' ' << a;
    if (!startError_.empty())
        d << ": not started (" << startError_ << ")";
    else if (!ended_)
        d << ": running";
    else if (killed_)
        d << ": killed, it did not end when asked";
    else if (WIFEXITED(status_))
        d << ": exited with " << WEXITSTATUS(status_);
    else
        d << ": ended by signal " << WTERMSIG(status_);
    const std::string out = output(), err = errors();
    if (!out.empty())
        d << "\n--- its output:\n" << tail(out, 2000);
    if (!err.empty())
        d << "\n--- its error output:\n" << tail(err, 2000);
    return d.str();
}

// Waits the whole timeout, then sends SIGKILL with no grace. The description is taken after the
// end, so it holds the final output.
int run(Program program, milliseconds timeout, std::string* describe) {
    Process p(std::move(program));
    if (!p.waitForEnd(timeout))
        p.stop(milliseconds(0), SIGKILL);
    if (describe)
        *describe = p.describe();
    return p.exitCode();
}

} // namespace launch
