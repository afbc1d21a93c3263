#pragma once

#include "D2xxFunctions.h"

namespace pravolix::d2xx {

// Loads the platform's D2XX library (libftd2xx.so, ftd2xx.dll) through the
// normal loader search and fills the table. A missing library, or one that
// lacks a function, leaves those entries null; the library stays loaded for
// the rest of the run.
Functions loadPlatformLibrary();

}  // namespace pravolix::d2xx
