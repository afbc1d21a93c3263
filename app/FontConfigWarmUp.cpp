#include "FontConfigWarmUp.h"

#if defined(PRAVOLIX_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace pravolix {

FontConfigWarmUp::FontConfigWarmUp() {
#if defined(PRAVOLIX_HAVE_FONTCONFIG)
    // Parsing the configuration files is most of the cost of the first text;
    // fontconfig keeps one configuration per process, so Qt's own FcInit()
    // later returns this one.
    loader_ = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() { finish(); }

void FontConfigWarmUp::finish() {
    if (loader_.joinable()) loader_.join();
}

}  // namespace pravolix
