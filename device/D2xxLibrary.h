#pragma once

#include "D2xxFunctions.h"

namespace pravolix::d2xx {

// Loads the platform's D2XX library (libftd2xx.so, ftd2xx.dll) through the
// normal loader search and fills the table. A missing library, or one that
// lacks a function, leaves those entries null; the library stays loaded for
// the rest of the run.
Functions loadPlatformLibrary();

// Which table serves this run: `vendor` when it lists a monitor that it can
// open (tried with an open and a close), otherwise `kernel`. Where the kernel's
// serial driver has claimed a bridge the vendor library may list it but not
// open it, and then the kernel's table is the way to it.
Functions chooseFunctions(const Functions& vendor, const Functions& kernel);

}  // namespace pravolix::d2xx
