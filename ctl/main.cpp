// pravolixctl: asks the station service, pravolixd, how its monitors are,
// shows their readings as they come and stops or starts their requests.
// QtCore only, for the wire format; no event loop, no widgets.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "AppConstants.h"
#include "CommandLine.h"
#include "Commands.h"
#include "CtlErrors.h"
#include "Settings.h"
#include "SocketPath.h"
#include "StopSignals.h"
#include "ViewerSession.h"

namespace {

using namespace pravolix;
using namespace pravolix::ctl;

int run(const Invocation& invocation) {
    switch (invocation.command) {
        case Command::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case Command::Version:
            std::printf("pravolixctl %s\n", AppVersion);
            return 0;
        default:
            break;
    }
    LineOutput output(stdout);
    // Taken before connecting, so an interrupt during the greeting ends the
    // watch as cleanly as one during the readings.
    std::optional<StopSignals> stops;
    if (invocation.command == Command::Watch) stops.emplace();
    ViewerSession session(socketPath(std::getenv("PRAVOLIX_SOCKET"), kDefaultConfigPath));
    switch (invocation.command) {
        case Command::Status:
            return showStatus(session, output);
        case Command::Watch:
            return watchReadings(session, invocation, *stops, output);
        case Command::Runs:
            return listRuns(session, invocation, output);
        case Command::History: {
            LineOutput notes(stderr);
            return showHistory(session, invocation, output, notes);
        }
        default:
            return switchRequests(session, invocation);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The one guard: every failure ends here, as one line on stderr and its exit status.
    try {
        return run(parseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "pravolixctl: %s\nTry 'pravolixctl --help' for more information.\n",
                     error.what());
        return error.status();
    } catch (const CtlError& error) {
        std::fprintf(stderr, "pravolixctl: %s\n", error.what());
        return error.status();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pravolixctl: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
