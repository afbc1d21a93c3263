/*
 * Carries out one command over an open ViewerSession: sends a request, then reads messages until
 * the answer is complete, writing lines as they come. Status, stop and start wait for one kind of
 * message, runs and history read up to an end message, and a watch goes on until it is stopped or
 * has shown its count. Messages of other types are passed over. The functions return 0, while
 * errors, refusals and timeouts pass through as the session's exceptions.
 */
#include "Commands.h"

#include <QDate>

#include "CtlErrors.h"
#include "CtlLines.h"

namespace pravolix::ctl {

namespace {

using Type = ServiceMessage::Type;

// The answer of `type`, passing over anything else the service sends first.
ServiceMessage awaitAnswer(ViewerSession& session, Type type) {
    // Each message passed over starts the wait anew, so the limit holds between two messages and
    // not for the whole answer.
    for (;;) {
        ServiceMessage message = session.answer();
        if (message.type == type) return message;
    }
}

}  // namespace

void LineOutput::write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

int showStatus(ViewerSession& session, LineOutput& output) {
    session.ask({ViewerRequest::Op::Status, {}, {}});
    const ServiceMessage status = awaitAnswer(session, Type::Status);
    // Told on stderr, so a script reading the output gets no line that is not a monitor.
    if (status.stations.empty()) std::fputs("pravolixd watches no monitor\n", stderr);
    for (const StationView& station : status.stations) output.write(stationLine(station));
    return 0;
}

int watchReadings(ViewerSession& session, const Invocation& invocation, const StopSignals& stops,
                  LineOutput& output) {
    session.ask({ViewerRequest::Op::Watch, invocation.serials, {}});
    std::uint64_t shown = 0;
    // The count is tested before each wait: with --count 2 the second reading ends the loop
    // without waiting for a third.
    while (!stops.stopped() && (!invocation.count || shown < *invocation.count)) {
        const auto message = session.next({std::nullopt, stops.waitMask()});
        // With no deadline, next comes back empty only when a signal broke the wait; going round
        // lets the loop's condition see the stop.
        if (!message || message->type != Type::Reading) continue;
        output.write(readingLine(message->reading));
        ++shown;
    }
    return 0;
}

int listRuns(ViewerSession& session, const Invocation& invocation, LineOutput& output) {
    ViewerRequest request{ViewerRequest::Op::Runs, invocation.serials, {}, invocation.days.value_or(1)};
    session.ask(request);
    for (;;) {
        const ServiceMessage message = session.answer(ViewerSession::kLogAnswerWait);
        if (message.type == Type::RunsEnd) return 0;
        if (message.type != Type::Run) continue;
        output.write(invocation.json ? message.run.json.toStdString() : runLine(message.run));
    }
}

int showHistory(ViewerSession& session, const Invocation& invocation, LineOutput& output,
                LineOutput& notes) {
    ViewerRequest request;
    request.op = ViewerRequest::Op::Days;
    // checkHistory has let through exactly one serial, so front() is there.
    request.serial = invocation.serials.front();
    request.span = historySpan(invocation, QDate::currentDate());
    session.ask(request);
    for (;;) {
        const ServiceMessage message = session.answer(ViewerSession::kLogAnswerWait);
        if (message.type == Type::DaysEnd) return 0;
        if (message.type == Type::Day) {
            if (const auto note = dayNoteLine(message.serial, message.day)) notes.write(*note);
        } else if (message.type == Type::Days) {
            for (const ReadingHistory::Entry& entry : message.entries)
                output.write(invocation.json ? readingJson(message.serial, entry)
                                             : readingLine(viewedReading(message.serial, entry)));
        }
    }
}

int switchRequests(ViewerSession& session, const Invocation& invocation) {
    const bool stop = invocation.command == Command::Stop;
    const std::string& serial = invocation.serials.front();
    session.ask({stop ? ViewerRequest::Op::Stop : ViewerRequest::Op::Start, {}, serial});
    for (;;) {
        const ServiceMessage done = awaitAnswer(session, Type::Done);
        // A Done for another serial does not answer this request, so the wait goes on.
        if (done.serial == serial) return 0;
    }
}

}  // namespace pravolix::ctl
