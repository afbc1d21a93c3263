#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundSend.h"
#include "Settings.h"
#include "WarningSender.h"

namespace pravolix::service {

// The session's e-mails through the window's SMTP client, with the password
// from the service's credential. Lives on the monitoring thread; each send
// runs on a thread of its own (BackgroundSend). After a failure the next
// send waits (1 min, doubling up to 30 min), so a dead server is not asked
// at every reading.
class StationMailer : public QObject, public WarningSender {
public:
    StationMailer(MailServerSettings mail, std::optional<std::string> password);
    ~StationMailer() override;

    void setServer(MailServerSettings mail, std::optional<std::string> password);
    void SendEmail(const WarningRecipient& to, const std::string& text, Finished finished) override;
    void abandon() override;

    static constexpr std::chrono::seconds kFirstRetry{60};
    static constexpr std::chrono::seconds kLastRetry{1800};
    static std::string missingPasswordText();

private:
    struct Waiting {
        WarningRecipient to;
        std::string text;
        Finished finished;
    };

    void start(Waiting send);
    void ended(const std::optional<std::string>& error);

    MailServerSettings mail_;
    std::optional<std::string> password_;
    std::vector<std::unique_ptr<mail::BackgroundSend>> sends_;
    std::optional<Waiting> waiting_;
    QTimer retry_;
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::seconds nextDelay_ = kFirstRetry;
};

}  // namespace pravolix::service
