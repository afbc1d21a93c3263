/*
 * Turns a reading into a verdict from the reading count, the levels and the mail flags; `judge`
 * leaves the flags alone, so its caller must report the mail's progress.
 */
#include "ReadingEvaluator.h"

#include "VacuumRule.h"

namespace pravolix {

std::string ReadingEvaluator::warningText(const std::string& readingText) {
    return "Vacuum Warning. Vacuum level = " + readingText + " mm Hg";
}

Verdict ReadingEvaluator::judge(int value, const Settings& settings) {
    LastReading = VacuumRule::held(value);
    Verdict verdict;
    // With Delay 3, the first three readings count as initial delay and the fourth is compared
    // with WLevel.
    if (ReadingCount < settings.Delay) {
        ++ReadingCount;
        verdict.state = ReadingState::InitialDelay;
    } else if (VacuumRule::isWarning(LastReading, settings.WLevel)) {
        verdict.state = ReadingState::VacuumWarning;
        verdict.warningMailDue = settings.UseEM && !MailSent && !mailSending_;
    }
    // The fault check follows every branch, the initial delay included.
    verdict.fault = VacuumRule::isFault(LastReading);
    return verdict;
}

}  // namespace pravolix
