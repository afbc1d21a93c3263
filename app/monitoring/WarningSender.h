#pragma once

#include <string>

namespace pravolix {

// What the reading step hands the warning text to. Returns normally when the
// message went out or nothing was sent for an unusable address; raises when
// the exchange with the mail server failed.
class WarningSender {
public:
    virtual ~WarningSender() = default;
    virtual void SendEmail(const std::string& text) = 0;
};

}  // namespace pravolix
