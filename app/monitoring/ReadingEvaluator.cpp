/*
 * Takes one reading through display, optional logging and judgement, carrying the delay count and
 * the sent mark from call to call.
 */
#include "ReadingEvaluator.h"

#include "VacuumRule.h"

namespace pravolix {

std::string ReadingEvaluator::warningText(const std::string& readingText) {
    return "Vacuum Warning. Vacuum level = " + readingText + " mm Hg";
}

void ReadingEvaluator::handle(const Reading& reading, const Settings& settings,
                              ReadingOutputs& outputs, WarningSender& sender) {
    LastReading = static_cast<std::uint16_t>(reading.value);
    outputs.showReadingText(reading.text);
    if (outputs.logging()) outputs.writeLogRecord(reading.text);

    // With Delay = 3, the first three readings only raise the count; the fourth is the first
    // compared with WLevel.
    if (ReadingCount < settings.Delay) {
        ++ReadingCount;
        outputs.showState(ReadingState::InitialDelay);
    } else if (VacuumRule::isWarning(LastReading, settings.WLevel)) {
        outputs.showState(ReadingState::VacuumWarning);
        if (settings.UseEM && !MailSent) {
            sender.SendEmail(warningText(reading.text));
            // Set after SendEmail returns, so a throw leaves the e-mail due at the next warning.
            MailSent = true;
        }
    } else {
        outputs.showState(ReadingState::VacuumOk);
    }

    // Checked during the initial delay too; its state replaces the one just shown.
    if (VacuumRule::isFault(LastReading)) {
        outputs.showState(ReadingState::MonitorError);
        outputs.stopRequests();
    }
}

}  // namespace pravolix
