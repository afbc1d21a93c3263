#pragma once

#include <stdexcept>
#include <string>

namespace pravolix::ctl {

// What ends pravolixctl early, each with the exit status scripts test for;
// main's one guard prints the message and returns the status.
class CtlError : public std::runtime_error {
public:
    CtlError(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// The service answered with an error, or not at all.
class ServiceFailed : public CtlError {
public:
    explicit ServiceFailed(const std::string& message) : CtlError(message, 1) {}
};

// Unknown command or option, a missing or extra argument.
class UsageError : public CtlError {
public:
    explicit UsageError(const std::string& message) : CtlError(message, 2) {}
};

// Nobody listens on the socket, or the service went away: systemctl status's 3.
class ServiceNotRunning : public CtlError {
public:
    explicit ServiceNotRunning(const std::string& message) : CtlError(message, 3) {}
};

// Neither root nor in the group: the service's own words.
class ServiceRefused : public CtlError {
public:
    explicit ServiceRefused(const std::string& message) : CtlError(message, 4) {}
};

// The service serves as many viewers as it may, or as many of this user's:
// its own words. Worth another try later, unlike the others.
class ServiceBusy : public CtlError {
public:
    explicit ServiceBusy(const std::string& message) : CtlError(message, 5) {}
};

}  // namespace pravolix::ctl
