/*
 * Starts the program as soon as a CtlRun is constructed and later hands back what it wrote, with
 * standard error read from a file in the object's own temporary folder.
 */
#include "CtlRun.h"

#include <sstream>

namespace pravolix::ctl::test {

CtlRun::CtlRun(const std::string& socket, const std::vector<std::string>& arguments,
               const std::vector<std::string>& launcher) {
    pravolix::test::ChildProcess::Options options;
    options.readOutput = true;
    options.errorFile = folder_.file("stderr");
    options.environment = {{"PRAVOLIX_SOCKET", socket}};
    // The first word of launcher plus arguments is the program, so launcher must not be empty:
    // {"setpriv", "--reuid=64205", copy} with {"status"} runs setpriv with three arguments.
    std::vector<std::string> command = launcher;
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string program = command.front();
    command.erase(command.begin());
    process_ = std::make_unique<pravolix::test::ChildProcess>(program, command, options);
}

bool CtlRun::finish(std::chrono::milliseconds wait) { return process_->waitForExit(wait); }

std::vector<std::string> CtlRun::outputLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(output());
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::string CtlRun::errors() const { return pravolix::test::readFile(folder_.file("stderr")); }

}  // namespace pravolix::ctl::test
