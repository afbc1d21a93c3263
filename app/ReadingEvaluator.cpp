/*
 * Takes one reading at a time to the display, the log, a state and, where due, a warning e-mail.
 * The order in handle is fixed, and its last check can replace the state shown just before.
 * sendWarning starts the mail, and its callback settles the flags that decide whether a later
 * warning may send.
 */
#include "ReadingEvaluator.h"

namespace pravolix {

std::string ReadingEvaluator::warningText(const std::string& readingText) {
    return "Vacuum Warning. Vacuum level = " + readingText + " mm Hg";
}

void ReadingEvaluator::handle(const Reading& reading, const Settings& settings,
                              ReadingOutputs& outputs, WarningSender& sender) {
    LastReading = static_cast<std::uint16_t>(reading.value);
    outputs.showReadingText(reading.text);
    // Logged before it is judged: if the write raises, the reading is neither counted nor judged.
    if (outputs.logging()) outputs.writeLogRecord(reading.text);

    // With a Delay of 3 the first three readings only count, and the fourth is the first compared.
    // The level itself still passes: at WLevel 50, 50 is OK and 51 warns.
    if (ReadingCount < settings.Delay) {
        ++ReadingCount;
        outputs.showState(ReadingState::InitialDelay);
    } else if (LastReading > settings.WLevel) {
        outputs.showState(ReadingState::VacuumWarning);
        if (settings.UseEM && !MailSent && !mailSending_)
            sendWarning(warningText(reading.text), outputs, sender);
    } else {
        outputs.showState(ReadingState::VacuumOk);
    }

    // Applies during the initial delay too: 9 is a fault, 10 is not.
    if (LastReading < kFaultThreshold) {
        outputs.showState(ReadingState::MonitorError);
        outputs.stopRequests();
    }
}

void ReadingEvaluator::sendWarning(const std::string& text, ReadingOutputs& outputs,
                                   WarningSender& sender) {
    // Set before the call, since the callback may run inside it; setting it afterwards would undo
    // the callback's reset and block later warnings. The callback uses this object and outputs, so
    // both must outlive the send.
    mailSending_ = true;
    try {
        sender.SendEmail(text, [this, &outputs](const std::optional<std::string>& error) {
            mailSending_ = false;
            if (error)
                outputs.warningMailFailed(*error);
            else
                MailSent = true;
        });
    } catch (...) {
        mailSending_ = false;
        throw;
    }
}

}  // namespace pravolix
