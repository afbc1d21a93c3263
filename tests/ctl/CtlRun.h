#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace pravolix::ctl::test {

// pravolixctl run by the tests: its standard output through a pipe, its
// standard error into a file, $PRAVOLIX_SOCKET set to `socket`.
class CtlRun {
public:
    // `launcher`: what starts pravolixctl, its path last (e.g. setpriv, its
    // options and a copy of pravolixctl); by default the built one alone.
    CtlRun(const std::string& socket, const std::vector<std::string>& arguments,
           const std::vector<std::string>& launcher = {PRAVOLIXCTL_PATH});

    pravolix::test::ChildProcess& process() { return *process_; }
    // Waits for the end (false when it did not come within `wait`).
    bool finish(std::chrono::milliseconds wait = std::chrono::seconds(15));
    int exitCode() const { return process_->exitCode(); }
    std::string output() const { return process_->output(); }
    std::vector<std::string> outputLines() const;
    std::string errors() const;

private:
    pravolix::test::TempDir folder_;
    std::unique_ptr<pravolix::test::ChildProcess> process_;
};

}  // namespace pravolix::ctl::test
