#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "MailPart.h"

namespace pravolix {

// Makes the MailPart on first need and keeps it for the run. A part that
// cannot be made raises std::runtime_error at each need, so the send or the
// dialog that needed it reports it in the error box.
class MailPartLoader {
public:
    using Factory = std::function<std::unique_ptr<MailPart>()>;

    explicit MailPartLoader(Factory make);
    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path);

    MailPart& part();

private:
    Factory make_;
    std::unique_ptr<MailPart> part_;
};

// A warning sender that asks `loader` for the real one at its first send.
std::unique_ptr<WarningSender> deferredWarningSender(MailPartLoader& loader,
                                                     const Settings& settings,
                                                     const SettingsStore& store,
                                                     const std::string& deviceSerial);

}  // namespace pravolix
