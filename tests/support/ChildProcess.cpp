/*
 * Starts a program with fork and exec, collects its output through a pipe and records how it
 * ended. Argument and environment lists are built before the fork, since the child may not
 * allocate memory after it. From then on pump() does the reading of the pipe and appends to
 * buffer_, from which readLine() cuts lines, while reap() does the waiting and fills ended_ and
 * the exit fields that the other methods go by. No lock guards this state, so an object belongs to
 * one thread at a time.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pravolix::test {

namespace {

// Inherited entries named in `changes` are left out first, then those with a value are appended,
// so no changed name appears twice. With {A: nullopt, B: "2"} the old A and B both go and only B=2
// is added.
std::vector<std::string> environmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line(*entry);
        const std::string name = line.substr(0, line.find('='));
        if (changes.find(name) == changes.end()) result.push_back(line);
    }
    for (const auto& [name, value] : changes)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

// The pointers lead into the strings of `texts`, which must outlive them unchanged. The null at
// the end marks the end of the list for exec.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls.
[[noreturn]] void becomeChild(const char* program, char* const* arguments, char* const* environment,
                              const char* directory, int outputFd, int errorFd, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, no death signal would ever come; the child
    // then has another parent already and must leave by itself.
    if (getppid() != parent) _exit(127);
    // The copy made by dup2 does not carry close-on-exec, so standard output survives the exec
    // while the descriptor it came from is closed.
    if (outputFd >= 0 && dup2(outputFd, STDOUT_FILENO) < 0) _exit(127);
    if (errorFd >= 0 && dup2(errorFd, STDERR_FILENO) < 0) _exit(127);
    if (*directory != '\0' && chdir(directory) != 0) _exit(127);
    execvpe(program, arguments, environment);
    // Reached only when exec fails. The parent sees a started child that exits with 127, not an
    // exception from the constructor.
    _exit(127);
}

int openForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environmentWith(options.environment);
    const std::vector<char*> argv = pointersTo(argumentTexts);
    const std::vector<char*> envp = pointersTo(environmentTexts);

    int pipeEnds[2] = {-1, -1};
    int outputFd = -1;
    int errorFd = -1;
    if (options.readOutput) {
        // Close-on-exec keeps the pipe out of other children; one that inherited the write end
        // would hold back the end of output.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        outputFd = pipeEnds[1];
    } else if (!options.outputFile.empty()) {
        outputFd = openForWriting(options.outputFile);
    }
    // With neither a pipe nor an output file, outputFd is -1 here and standard error stays the
    // test's own. Merging takes precedence over errorFile.
    if (options.mergeErrors)
        errorFd = outputFd;
    else if (!options.errorFile.empty())
        errorFd = openForWriting(options.errorFile);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0)
        becomeChild(program.c_str(), argv.data(), envp.data(), options.workingDirectory.c_str(),
                    outputFd, errorFd, parent);
    // Kept at once, because the close calls below may overwrite errno.
    const int forkError = errno;
    // The parent must give up its copy of the write end, or read would never report the end of
    // output after the child is gone.
    if (outputFd >= 0) ::close(outputFd);
    if (errorFd >= 0 && errorFd != outputFd) ::close(errorFd);
    outputFd_ = pipeEnds[0];
    if (pid_ < 0) {
        // The destructor does not run for a constructor that throws, so the read end is closed
        // here.
        if (outputFd_ >= 0) ::close(outputFd_);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(forkError));
    }
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : ChildProcess(program, arguments, Options()) {}

ChildProcess::~ChildProcess() {
    if (running()) kill();
    if (outputFd_ >= 0) ::close(outputFd_);
}

bool ChildProcess::pump(std::chrono::milliseconds wait) {
    if (outputFd_ < 0) {
        // Without a pipe the wait is slept through, so that loops calling pump() do not spin.
        if (wait.count() > 0) std::this_thread::sleep_for(wait);
        return false;
    }
    pollfd ready{outputFd_, POLLIN, 0};
    // A timeout or an interrupted poll is not the end of output, hence true with nothing read.
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
    char chunk[4096];
    const ssize_t got = ::read(outputFd_, chunk, sizeof chunk);
    if (got <= 0) {
        ::close(outputFd_);
        outputFd_ = -1;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // At the end of output an unfinished last line is not returned; it stays in buffer_, where
        // output() shows it.
        if (left.count() <= 0 || !pump(left)) return std::nullopt;
    }
}

void ChildProcess::signal(int number) const {
    // Once reaped, the pid may be given to another process, which must not get the signal.
    if (!ended_) ::kill(pid_, number);
}

bool ChildProcess::reap(int flags) {
    if (ended_) return true;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, flags);
    if (got != pid_) return false;
    ended_ = true;
    exitedNormally_ = WIFEXITED(status);
    exitCode_ = exitedNormally_ ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::running() { return !reap(WNOHANG); }

bool ChildProcess::waitForExit(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    // Output is drained meanwhile, so a talkative child never blocks on a full pipe.
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Short steps let the loop notice the child's exit soon even when no output comes.
        pump(std::chrono::milliseconds(10));
    }
    while (outputFd_ >= 0) {
        pollfd ready{outputFd_, POLLIN, 0};
        // The child is gone but the pipe may still hold output. Polling without a wait keeps a
        // grandchild that holds the write end open from blocking this loop.
        if (::poll(&ready, 1, 0) <= 0) break;
        pump(std::chrono::milliseconds(0));
    }
    return true;
}

void ChildProcess::kill() {
    if (ended_) return;
    ::kill(pid_, SIGKILL);
    reap(0);
}

ChildProcess::Outcome ChildProcess::run(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        std::chrono::milliseconds wait) {
    ChildProcess child(program, arguments, outputRead());
    Outcome outcome;
    // If `wait` runs out, the outcome has ended false, exit code -1 and the output so far; the
    // destructor of `child` then kills it.
    outcome.ended = child.waitForExit(wait);
    outcome.exitCode = child.exitCode();
    outcome.output = child.output();
    return outcome;
}

}  // namespace pravolix::test
