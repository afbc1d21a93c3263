#pragma once

#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "StopSignals.h"
#include "ViewerSession.h"

namespace pravolix::ctl {

// Where the lines go: each one written through at once, so a pipe gets it
// as it comes.
class LineOutput {
public:
    explicit LineOutput(std::FILE* stream) : stream_(stream) {}
    void write(const std::string& line);

private:
    std::FILE* stream_;
};

// Each returns the exit status; failures are raised (CtlErrors.h).
int showStatus(ViewerSession& session, LineOutput& output);
// Until `stops` asks the end or the count is reached.
int watchReadings(ViewerSession& session, const Invocation& invocation, const StopSignals& stops,
                  LineOutput& output);
// stop or start, as the window's Stop Monitor and Monitor.
int switchRequests(ViewerSession& session, const Invocation& invocation);
// The runs the service cut, a line each, oldest first.
int listRuns(ViewerSession& session, const Invocation& invocation, LineOutput& output);
// A monitor's readings of its days, a line each, and what each day held on `notes`.
int showHistory(ViewerSession& session, const Invocation& invocation, LineOutput& output,
                LineOutput& notes);

}  // namespace pravolix::ctl
