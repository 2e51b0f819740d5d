#pragma once
// korvel-sim started for one test: its line path, its standard input for more fault steps,
// and an orderly end when the test is done. Started by the tests' launcher.
#include "Launcher.h"

#include <string>
#include <vector>

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The pseudo-terminal path the simulator printed, empty when it did not start.
    const std::string& path() const { return path_; }
    // Sends one command line to the simulator's standard input.
    void command(const std::string& line);
    // Asks the simulator to end and returns its exit status (as waitpid gives it).
    int finish();
    // The simulator, how it stands and what it wrote: for a failure message.
    std::string describe() const { return process_.describe(); }

private:
    launch::Process process_;
    std::string path_;
};
