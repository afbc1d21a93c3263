#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pravolix::test {

// A program a test starts: a server, the program itself, a tool. Not
// QProcess: once QProcess has started a child, ThreadSanitizer loses the
// order of std::mutex locks on the starting thread and reports races that
// are none. A plain fork it follows. The child is killed when the test
// process ends, even by a halt that runs no destructor, so no server is
// left holding the test's output.
class ChildProcess {
public:
    struct Options {
        // Added to the test's own environment; an empty optional removes the name.
        std::map<std::string, std::optional<std::string>> environment;
        std::string workingDirectory;
        // Standard output into a pipe that readLine and output() read.
        bool readOutput = false;
        // Standard error along with it (into the pipe, or into outputFile).
        bool mergeErrors = false;
        // Files for standard output and standard error instead of the test's own.
        std::string outputFile;
        std::string errorFile;
    };

    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const Options& options);
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next whole line of output, without its end; none if it does not come within `wait`.
    std::optional<std::string> readLine(std::chrono::milliseconds wait);
    // All output read so far and not yet taken by readLine.
    const std::string& output() const { return buffer_; }
    void signal(int number) const;
    bool running();
    bool waitForExit(std::chrono::milliseconds wait);
    // SIGKILL, then waits for the end.
    void kill();
    // After the end: the exit code, or -1 when a signal ended the child.
    int exitCode() const { return exitCode_; }
    bool exitedNormally() const { return exitedNormally_; }

    struct Outcome {
        bool ended = false;
        int exitCode = -1;
        std::string output;
    };
    // Runs `program` to its end (within `wait`), standard output read.
    static Outcome run(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds wait = std::chrono::seconds(30));

private:
    // Reads what is ready within `wait`; false at the end of output.
    bool pump(std::chrono::milliseconds wait);
    bool reap(int flags);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    bool exitedNormally_ = false;
    std::string buffer_;
};

// Options with standard output read, the rest as the test's.
inline ChildProcess::Options outputRead() {
    ChildProcess::Options options;
    options.readOutput = true;
    return options;
}

}  // namespace pravolix::test
