#include "D2xxLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace pravolix::d2xx {

namespace {

#if defined(_WIN32)
using Library = HMODULE;
Library openLibrary() { return LoadLibraryA("ftd2xx.dll"); }
template <typename Pointer>
void resolve(Library library, const char* name, Pointer& entry) {
    entry = reinterpret_cast<Pointer>(GetProcAddress(library, name));
}
#else
using Library = void*;
// The bare name lets the loader search its usual places (LD_LIBRARY_PATH included),
// which is also how the simulated monitor is put in place of the real library.
Library openLibrary() { return dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL); }
template <typename Pointer>
void resolve(Library library, const char* name, Pointer& entry) {
    entry = reinterpret_cast<Pointer>(dlsym(library, name));
}
#endif

}  // namespace

Functions loadPlatformLibrary() {
    Functions functions;
    // Never unloaded: the table's entries point into the library for the whole run.
    const Library library = openLibrary();
    if (!library) return functions;
    resolve(library, "FT_ListDevices", functions.ListDevices);
    resolve(library, "FT_OpenEx", functions.OpenEx);
    resolve(library, "FT_Close", functions.Close);
    resolve(library, "FT_Read", functions.Read);
    resolve(library, "FT_Write", functions.Write);
    resolve(library, "FT_SetBaudRate", functions.SetBaudRate);
    resolve(library, "FT_SetDataCharacteristics", functions.SetDataCharacteristics);
    resolve(library, "FT_SetFlowControl", functions.SetFlowControl);
    resolve(library, "FT_SetDtr", functions.SetDtr);
    resolve(library, "FT_SetRts", functions.SetRts);
    resolve(library, "FT_SetTimeouts", functions.SetTimeouts);
    resolve(library, "FT_GetStatus", functions.GetStatus);
    return functions;
}

Functions chooseFunctions(const Functions& vendor, const Functions& kernel,
                          bool kernelHoldsMonitor) {
    const bool vendorLoaded = vendor.ListDevices && vendor.OpenEx;
    return vendorLoaded && !kernelHoldsMonitor ? vendor : kernel;
}

}  // namespace pravolix::d2xx
