#include "SimProcess.h"

#include "TestPaths.h"

#include <cstdio>

namespace {
launch::Program simulator(const std::vector<std::string>& args) {
    launch::Program p;
    p.path = testpaths::simulator();
    p.args = args;
    p.input = true;
    // The first line it prints is the path of its line.
    p.ready = launch::Ready::line();
    return p;
}
} // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) : process_(simulator(args)) {
    // Ten seconds for the path on a slow machine.
    if (process_.waitReady(std::chrono::seconds(10)))
        path_ = process_.readyLine();
    else if (process_.running())
        std::fprintf(stderr, "the simulator printed no whole line path within 10 s: %s\n",
                     process_.describe().c_str());
}

SimProcess::~SimProcess() {
    finish();
}

void SimProcess::command(const std::string& line) {
    process_.write(line + "\n");
}

int SimProcess::finish() {
    process_.closeInput();
    // Ten seconds for an orderly end; after that the simulator is killed, which the status
    // shows.
    process_.stop(std::chrono::seconds(10));
    if (process_.killed())
        std::fprintf(stderr, "the simulator did not end within 10 s of SIGTERM; killed\n");
    return process_.rawStatus();
}
