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
    // The warning e-mail was handed over without error; none is due again
    // this run.
    void warningMailSent() { MailSent = true; }

    std::uint16_t LastReading = 0;
    std::uint16_t ReadingCount = 0;
    bool MailSent = false;
};

}  // namespace pravolix
