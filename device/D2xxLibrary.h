#pragma once

#include "D2xxFunctions.h"

namespace pravolix::d2xx {

// Loads the platform's D2XX library (libftd2xx.so, ftd2xx.dll) through the
// normal loader search and fills the table. A missing library, or one that
// lacks a function, leaves those entries null; the library stays loaded for
// the rest of the run.
Functions loadPlatformLibrary();

// Which table serves this run, chosen without a call into either: `kernel`
// when the kernel's serial driver has bound a monitor (the vendor library may
// list such a bridge but cannot open it) or when no vendor library was loaded,
// otherwise `vendor`.
Functions chooseFunctions(const Functions& vendor, const Functions& kernel,
                          bool kernelHoldsMonitor);

}  // namespace pravolix::d2xx
