#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace pravolix {

// Who a warning e-mail goes to and which monitor it speaks for, as they
// stand when the e-mail is sent.
struct WarningRecipient {
    WarningRecipient(std::string name = {}, std::string address = {}, std::string deviceSerial = {},
                     std::string subject = {})
        : name(std::move(name)),
          address(std::move(address)),
          deviceSerial(std::move(deviceSerial)),
          subject(std::move(subject)) {}

    std::string name;
    std::string address;
    std::string deviceSerial;
    // The e-mail's own subject; empty for the warning e-mail's usual one.
    std::string subject;
};

// What the reading step hands an e-mail text to. The send runs without the
// caller's thread waiting on the mail server: `finished` comes later, on the
// caller's thread, with the error text (UTF-8), or with nothing when the
// message went out or nothing was sent for an unusable address. A send that
// cannot even start raises at once instead, and `finished` never comes.
class WarningSender {
public:
    using Finished = std::function<void(const std::optional<std::string>& error)>;

    virtual ~WarningSender() = default;
    virtual void SendEmail(const WarningRecipient& to, const std::string& text,
                           Finished finished) = 0;
    // Ends every send in flight; their `finished` never comes.
    virtual void abandon() {}
};

}  // namespace pravolix
