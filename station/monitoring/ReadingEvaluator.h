#pragma once

#include <cstdint>
#include <string>

#include "ReadingState.h"
#include "Settings.h"

namespace pravolix {

// What one judged reading comes to. `state` is the label before the fault
// check; a fault replaces it with "Monitor Error" once the requests stop.
struct Verdict {
    ReadingState state = ReadingState::VacuumOk;
    bool warningMailDue = false;
    bool fault = false;
};

// Judges each logged reading: the initial delay count, the warning level and
// the fault threshold (`VacuumRule`), and whether the first warning e-mail of
// the run is due. It sends nothing and calls nothing: the session acts on the
// verdict.
class ReadingEvaluator {
public:
    static std::string warningText(const std::string& readingText);

    void startMonitoring() { ReadingCount = 0; }
    Verdict judge(int value, const Settings& settings);
    // The warning e-mail is on its way: no second one is due meanwhile. Once
    // the server has accepted it none is due again this run; after a failure
    // the next warning tries again.
    void warningMailStarted() { mailSending_ = true; }
    void warningMailSent() {
        mailSending_ = false;
        MailSent = true;
    }
    void warningMailFailed() { mailSending_ = false; }
    bool mailSending() const { return mailSending_; }

    std::uint16_t LastReading = 0;
    std::uint16_t ReadingCount = 0;
    bool MailSent = false;

private:
    bool mailSending_ = false;
};

}  // namespace pravolix
