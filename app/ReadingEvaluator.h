#pragma once

#include <cstdint>
#include <string>

#include "Reading.h"
#include "ReadingState.h"
#include "Settings.h"
#include "WarningSender.h"

namespace pravolix {

// What a reading changes on the window, in the order the reading step needs.
class ReadingOutputs {
public:
    virtual ~ReadingOutputs() = default;
    virtual void showReadingText(const std::string& text) = 0;
    // Only called while a log is open; may raise.
    virtual void writeLogRecord(const std::string& text) = 0;
    virtual bool logging() const = 0;
    virtual void showState(ReadingState state) = 0;
    virtual void stopRequests() = 0;
    // The warning e-mail that was on its way did not go out.
    virtual void warningMailFailed(const std::string& error) = 0;
};

// Judges each reading against the initial delay, the warning level and the
// fault threshold, and sends the first warning e-mail of the run. The e-mail
// goes out while readings go on being judged; MailSent is set once the
// server has accepted it, and a failure lets the next warning try again.
class ReadingEvaluator {
public:
    static constexpr std::uint16_t kFaultThreshold = 10;

    static std::string warningText(const std::string& readingText);
    // A level above every reading a monitor can send never warns.
    static bool levelAboveAnyReading(std::uint16_t level) { return level > kHighestReading; }

    void startMonitoring() { ReadingCount = 0; }

    // An error from the log, or from a send that cannot start, ends the step
    // where it is raised.
    void handle(const Reading& reading, const Settings& settings, ReadingOutputs& outputs,
                WarningSender& sender);

    // True while the warning e-mail is on its way.
    bool mailSending() const { return mailSending_; }

    std::uint16_t LastReading = 0;
    std::uint16_t ReadingCount = 0;
    bool MailSent = false;

private:
    void sendWarning(const std::string& text, ReadingOutputs& outputs, WarningSender& sender);

    bool mailSending_ = false;
};

}  // namespace pravolix
