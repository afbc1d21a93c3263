#pragma once

#include "KernelSerialDriver.h"
#include "MailPartLoader.h"
#include "MainFormEnvironment.h"

namespace pravolix {

class TMainForm;

// What the real program gives the window: the platform's D2XX library, or
// `kernelDriver` when that has bound a monitor or no library was found; the settings file
// beside the executable (when allowed and writable) or in the user's
// configuration folder; the data log folder; the desktop's browser; and the
// mail, made by `mail` when first needed; the Trend window from the module
// `trendPartFile`.
MainFormEnvironment programEnvironment(MailPartLoader& mail, const QString& trendPartFile,
                                       const d2xx::KernelSerialDriver* kernelDriver = nullptr,
                                       bool settingsBesideExecutable = true);

// Once the window is up and when the warning e-mail is switched on, starts
// reading the mail password in the background, so that neither the window
// nor, usually, the first warning waits for the credential store.
void readPasswordAfterShow(TMainForm& window, MailPartLoader& mail);

}  // namespace pravolix
