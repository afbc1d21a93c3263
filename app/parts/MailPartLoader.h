#pragma once

#include <memory>
#include <string>

#include "MailPart.h"
#include "PartLoader.h"

namespace pravolix {

// The mail, made on first need (a warning e-mail, the mail server dialog or
// the password read after start).
using MailPartLoader = PartLoader<MailPart>;

// A warning sender that asks `loader` for the real one at its first send.
std::unique_ptr<WarningSender> deferredWarningSender(MailPartLoader& loader,
                                                     const SettingsStore& store);

}  // namespace pravolix
