/*
 * Speaks the service's line protocol over a ViewerSocket: requests are encoded and sent, and lines
 * are decoded into messages. Refusals, busy lines and errors become exceptions in one place, next.
 * The constructor takes the greeting through the same path, so a refusal on connecting raises just
 * as a later one does.
 */
#include "ViewerSession.h"

#include "CtlErrors.h"

namespace pravolix::ctl {

ViewerSession::ViewerSession(const std::string& socketPath) : socket_(socketPath) {
    const ServiceMessage greeting = answer();
    if (greeting.type != ServiceMessage::Type::Hello)
        throw ServiceFailed("pravolixd at " + socketPath + " did not greet");
}

void ViewerSession::ask(const ViewerRequest& request) {
    QByteArray line = encodeRequest(request);
    // ViewerSocket::send adds the newline itself; a second one would make an empty line.
    if (line.endsWith('\n')) line.chop(1);
    socket_.send(line.toStdString());
}

std::optional<ServiceMessage> ViewerSession::next(const ViewerSocket::Wait& wait) {
    const auto line = socket_.readLine(wait);
    if (!line) return std::nullopt;
    ServiceMessage message;
    try {
        message = decodeServiceMessage(QByteArray::fromStdString(*line));
    } catch (const BadViewerMessage& error) {
        throw ServiceFailed(std::string("pravolixd sent a line this pravolixctl cannot read: ") +
                            error.what());
    }
    if (message.type == ServiceMessage::Type::Refused) throw ServiceRefused(message.message);
    if (message.type == ServiceMessage::Type::Busy) throw ServiceBusy(message.message);
    if (message.type == ServiceMessage::Type::Error) throw ServiceFailed(message.message);
    return message;
}

ServiceMessage ViewerSession::answer(std::chrono::seconds wait) {
    // One fixed deadline for the whole line: bytes that trickle in without completing it do not
    // lengthen the wait.
    const auto deadline = ViewerSocket::Clock::now() + wait;
    auto message = next({deadline, nullptr});
    if (!message)
        throw ServiceFailed("pravolixd at " + socket_.path() + " did not answer within " +
                            std::to_string(wait.count()) + " s");
    return *message;
}

}  // namespace pravolix::ctl
