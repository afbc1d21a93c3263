/*
 * Builds the text of a warning mail as it follows the DATA command: header lines, an empty line,
 * then the body. composeMessage joins header lines made by the HeaderEncoding functions with the
 * date from rfc5322Date, and appendBodyLines adds the body last. No state is kept between calls.
 */
#include "MessageComposer.h"

#include <cstdio>
#include <stdexcept>

#include "HeaderEncoding.h"

namespace pravolix::mail {

namespace {

// Indexed by QDate::dayOfWeek() - 1, where Monday is 1. Fixed English names keep the date
// independent of the user's locale.
constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A line break is CR LF, CR or LF; a break at the very end opens no new line.
void appendBodyLines(std::string& out, std::string_view body) {
    // "a\n\nb" gives the lines "a", "" and "b"; an empty body adds nothing.
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find_first_of("\r\n", start);
        const std::string_view line = body.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A line of a single dot would end the DATA phase early, so a leading dot is doubled and
        // the receiver removes one: ".5 V" travels as "..5 V".
        if (!line.empty() && line.front() == '.') out += '.';
        out.append(line).append("\r\n");
        if (end == std::string_view::npos) break;
        start = end + 1;
        // Skips the LF of a CR LF pair, which would otherwise count as a second break and add an
        // empty line.
        if (body[end] == '\r' && start < body.size() && body[start] == '\n') ++start;
    }
}

}  // namespace

std::string rfc5322Date(const QDateTime& date) {
    // Refused here, where the date enters: an invalid one has no day of the week.
    if (!date.isValid() || date.date().year() < 1 || date.date().year() > 9999)
        throw std::runtime_error("The system clock gave no valid date and time");
    const QDate day = date.date();
    const QTime time = date.time();
    // The sign is printed apart from the digits, so the division works on a positive number:
    // -12600 seconds are -210 minutes, printed as "-0330".
    const int offsetMinutes = date.offsetFromUtc() / 60;
    const int absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                  kDays[day.dayOfWeek() - 1], day.day(), kMonths[day.month() - 1], day.year(),
                  time.hour(), time.minute(), time.second(), offsetMinutes < 0 ? '-' : '+',
                  absOffset / 60, absOffset % 60);
    return text;
}

std::string composeMessage(const WarningMessage& message) {
    const std::string sender = "Pravolix S/N: " + message.deviceSerial;
    std::string out;
    for (const auto& line : {
             mailboxHeader("From", sender, message.senderAddress),
             unstructuredHeader(
                 "Subject", message.subject.empty() ? "Message from " + sender : message.subject),
             message.recipientName.empty()
                 ? headerLine("To", message.recipientAddress)
                 : mailboxHeader("To", message.recipientName, message.recipientAddress),
             headerLine("Date", rfc5322Date(message.date)),
             headerLine("X-Priority", "3"),
         }) {
        out.append(line).append("\r\n");
    }
    // The empty line ends the headers; what follows is body.
    out += "\r\n";
    appendBodyLines(out, message.body);
    return out;
}

}  // namespace pravolix::mail
