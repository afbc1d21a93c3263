/*
 * Turns the words after the program's name into an Invocation, or raises UsageError.
 * parseCommandLine goes over the words once, passing option values to countFrom, daysFrom and
 * dateFrom as they come, then looks the command up in kCommands and lets checkArguments judge how
 * it all fits together. Values are therefore checked in the loop, but combinations only after it.
 * historySpan serves both the check here and the request sent later, so the two reckon a history's
 * days by the same rule.
 */
#include "CommandLine.h"

#include <charconv>
#include <map>

#include <QDate>

#include "CtlErrors.h"
#include "ViewerMessages.h"

namespace pravolix::ctl {

namespace {

// Help and Version have no word here: they are reached through their options, so a plain "help" is
// an unknown command.
const std::map<std::string, Command, std::less<>> kCommands = {
    {"status", Command::Status},
    {"watch", Command::Watch},
    {"stop", Command::Stop},
    {"start", Command::Start},
    {"runs", Command::Runs},
    {"history", Command::History},
};

// from_chars skips no space, takes no plus sign and, for an unsigned type, no minus, and it stops
// at the first character that is not a digit. So the end it reports must be the end of the text:
// "12x" yields 12 but stops at the x and is refused. A number too large for 64 bits comes back as
// an error.
std::uint64_t countFrom(const std::string& text) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count == 0)
        throw UsageError("--count takes a whole number of readings from 1 up, not '" + text + "'");
    return count;
}

// Works as countFrom, but on a signed type: "-3" does parse, and it is the lower bound that
// refuses it.
int daysFrom(const std::string& text) {
    int days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < 1 ||
        days > kMaxRunDays)
        throw UsageError("--days takes a whole number of days from 1 to " +
                         std::to_string(kMaxRunDays) + ", not '" + text + "'");
    return days;
}

// Both tests are needed. "2026-02-30" has the right length but is no day, while the length keeps
// out a date with something after it, such as a time. The text is returned as given, and
// historySpan parses it again, relying on this check.
std::string dateFrom(const std::string& option, const std::string& text) {
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (text.size() != 10 || !date.isValid())
        throw UsageError(option + " takes a date as YYYY-MM-DD, not '" + text + "'");
    return text;
}

void checkHistory(const Invocation& invocation) {
    if (invocation.serials.size() != 1) throw UsageError("history takes one serial number");
    if (invocation.days && invocation.from) throw UsageError("--days or --from, not both");
    if (invocation.to && !invocation.from) throw UsageError("--to needs --from");
    // Only dates need their span measured: daysFrom has already held --days to the same limit.
    if (!invocation.from) return;
    // Without --to the last day is today, so a --from in the future is refused as well.
    const DaySpan span = historySpan(invocation, QDate::currentDate());
    if (span.last < span.first) throw UsageError("--to comes before --from");
    // Both ends belong to the span, so it holds one day more than daysTo says: from the 1st to the
    // 3rd daysTo gives 2, but three days are read. Hence >= and not >.
    if (span.first.daysTo(span.last) >= kMaxRunDays)
        throw UsageError("a history spans at most " + std::to_string(kMaxRunDays) + " days");
}

// Runs once all words are read, because options may stand before the command and cannot be judged
// when they are met. `name` is the word as typed, which lets stop and start share a message.
void checkArguments(const Invocation& invocation, const std::string& name) {
    const std::size_t given = invocation.serials.size();
    switch (invocation.command) {
        case Command::Status:
            if (given != 0) throw UsageError("status takes no argument");
            break;
        case Command::Stop:
        case Command::Start:
            if (given != 1) throw UsageError(name + " takes one serial number");
            break;
        case Command::History:
            checkHistory(invocation);
            break;
        // Watch and runs take any number of serials, also none. Help and Version do not come here,
        // as parseCommandLine returns before the check.
        default:
            break;
    }
    if (invocation.count && invocation.command != Command::Watch)
        throw UsageError("--count belongs to watch");
    const bool spans = invocation.command == Command::Runs || invocation.command == Command::History;
    // When both options are given, the message names --days alone.
    if ((invocation.days || invocation.json) && !spans)
        throw UsageError(std::string(invocation.days ? "--days" : "--json") +
                         " belongs to runs and history");
    if ((invocation.from || invocation.to) && invocation.command != Command::History)
        throw UsageError(std::string(invocation.from ? "--from" : "--to") + " belongs to history");
}

}  // namespace

// Expects texts that dateFrom has passed and does not test the dates again. With --from
// 2026-12-10, no --to and today the 17th, the span is the 10th to the 17th, eight days.
DaySpan historySpan(const Invocation& invocation, const QDate& today) {
    if (!invocation.from) return lastDays(today, invocation.days.value_or(1));
    const auto date = [](const std::string& text) {
        return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    };
    return {date(*invocation.from), invocation.to ? date(*invocation.to) : today};
}

// Options and plain words may come in any order: the first plain word is the command, the others
// are kept as serials even if the command takes none, which checkArguments finds out. An option
// given twice keeps its last value.
Invocation parseCommandLine(const std::vector<std::string>& arguments) {
    Invocation invocation;
    std::optional<std::string> name;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as plain words, and so does everything after
        // "--", which is how a serial beginning with a dash can be given.
        if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnd = true;
            } else if (argument == "-h" || argument == "--help") {
                help = true;
            } else if (argument == "-v" || argument == "--version") {
                version = true;
            } else if (argument == "--count") {
                if (i + 1 == arguments.size()) throw UsageError("--count needs a number");
                // The next argument is the value whatever it looks like: in "--count --json"
                // countFrom gets "--json" and refuses it. Moving i on keeps the value from being
                // read again as a command or serial.
                invocation.count = countFrom(arguments[++i]);
            } else if (argument.starts_with("--count=")) {
                // 8 is the length of "--count=". With nothing after the sign, countFrom gets an
                // empty text and refuses it.
                invocation.count = countFrom(argument.substr(8));
            } else if (argument == "--days") {
                if (i + 1 == arguments.size()) throw UsageError("--days needs a number");
                invocation.days = daysFrom(arguments[++i]);
            } else if (argument.starts_with("--days=")) {
                invocation.days = daysFrom(argument.substr(7));
            } else if (argument == "--from" || argument == "--to") {
                // `argument` stays bound to the option while ++i moves on to the date, so the
                // choice of field and the message still go by the option.
                if (i + 1 == arguments.size()) throw UsageError(argument + " needs a date");
                (argument == "--from" ? invocation.from : invocation.to) =
                    dateFrom(argument, arguments[++i]);
            } else if (argument.starts_with("--from=")) {
                invocation.from = dateFrom("--from", argument.substr(7));
            } else if (argument.starts_with("--to=")) {
                invocation.to = dateFrom("--to", argument.substr(5));
            } else if (argument == "--json") {
                invocation.json = true;
            } else {
                throw UsageError("unknown option '" + argument + "'");
            }
        } else if (!name) {
            name = argument;
        } else {
            invocation.serials.push_back(argument);
        }
    }
    // As the usual tools do: --help and --version win over everything else.
    if (help || version) {
        // A fresh Invocation, so that no option or serial read so far goes along; help wins when
        // both are asked. An unknown option or a bad value has already raised in the loop by then.
        Invocation only;
        only.command = help ? Command::Help : Command::Version;
        return only;
    }
    if (!name) throw UsageError("a command is missing");
    const auto command = kCommands.find(*name);
    if (command == kCommands.end()) throw UsageError("unknown command '" + *name + "'");
    invocation.command = command->second;
    // A quoted shell variable that is unset gives such an empty word. It would pass the later
    // check of the number of serials, since stop "" does have one.
    for (const std::string& serial : invocation.serials)
        if (serial.empty()) throw UsageError("an empty serial number");
    checkArguments(invocation, *name);
    return invocation;
}

// The figures are written out by hand and have to follow the code: 366 for kMaxRunDays, the
// default of 1 in historySpan and listRuns, and the exit statuses in CtlErrors.h.
std::string usageText() {
    return "Usage: pravolixctl COMMAND [ARGUMENT...]\n"
           "Asks the Pravolix station service, pravolixd, how its monitors are.\n"
           "\n"
           "Commands:\n"
           "  status                      one line per monitor: serial and state\n"
           "  watch [--count N] [SERIAL...]\n"
           "                              one line per reading as it is taken\n"
           "                              (all monitors when none is named),\n"
           "                              until interrupted or N readings\n"
           "  stop SERIAL                 stop the requests of one monitor\n"
           "  start SERIAL                start them again\n"
           "  runs [--days N] [--json] [SERIAL...]\n"
           "                              one line per pump-down of today and the\n"
           "                              N - 1 days before (default 1), cut from\n"
           "                              the service's logs and as it cut them\n"
           "                              since it started: start, serial, time\n"
           "                              to WLevel, lowest, verdict\n"
           "  history SERIAL [--days N | --from DATE [--to DATE]] [--json]\n"
           "                              one line per reading of the monitor's\n"
           "                              daily logs, as watch shows them, of\n"
           "                              today and the N - 1 days before (default\n"
           "                              1), or from DATE to DATE (default today);\n"
           "                              a missing day, skipped lines and a record\n"
           "                              cut short are told on stderr\n"
           "\n"
           "Options:\n"
           "  --count N                   with watch: end after N readings\n"
           "  --days N                    with runs, history: the last N days,\n"
           "                              1 to 366\n"
           "  --from DATE, --to DATE      with history: local days, YYYY-MM-DD,\n"
           "                              both included, at most 366\n"
           "  --json                      with runs: each run as a JSON line, as\n"
           "                              the broker's run topic holds it; with\n"
           "                              history: each reading as watch's JSON\n"
           "  -h, --help                  show this help and exit\n"
           "  -v, --version               show the version and exit\n"
           "\n"
           "The service's socket: $PRAVOLIX_SOCKET, else [Service] Socket in\n"
           "/etc/pravolix/pravolix.ini, else /run/pravolix/pravolixd.sock.\n"
           "Exit status: 0 done, 1 the service answered with an error,\n"
           "2 usage error, 3 the service is not running, 4 refused,\n"
           "5 the service is busy (as many viewers as it may serve, or as many\n"
           "spans of days as it reads at once).\n";
}

}  // namespace pravolix::ctl
