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
};

// Judges each reading against the initial delay, the warning level and the
// fault threshold, and sends the first warning e-mail of the run.
class ReadingEvaluator {
public:
    static std::string warningText(const std::string& readingText);

    void startMonitoring() { ReadingCount = 0; }

    // An error from the log or the mail sender ends the step where it is raised.
    void handle(const Reading& reading, const Settings& settings, ReadingOutputs& outputs,
                WarningSender& sender);

    std::uint16_t LastReading = 0;
    std::uint16_t ReadingCount = 0;
    bool MailSent = false;
};

}  // namespace pravolix
