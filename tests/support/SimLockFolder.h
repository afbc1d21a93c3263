#pragma once

#include <cstdlib>

// A test process is a PC of its own: the simulated monitors it opens are
// locked in a folder of its own, which the programs it starts inherit. Tests
// that run side by side over one fixture then never take each other's devices.
inline void giveSimulatedMonitorsALockFolder() {
    if (const char* folder = std::getenv("PRAVOLIX_SIM_LOCK_DIR"); folder && *folder) return;
    char folder[] = "/tmp/pravolix-sim-locks-XXXXXX";
    if (::mkdtemp(folder)) ::setenv("PRAVOLIX_SIM_LOCK_DIR", folder, 1);
}
