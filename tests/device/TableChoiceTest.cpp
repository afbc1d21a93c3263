/*
 * Checks which of two function tables is chosen, the vendor library's or the kernel driver's. The
 * four cases cover both answers to whether the library is loaded and whether the kernel driver
 * holds a monitor; the vendor table wins only when the first is true and the second false.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "D2xxLibrary.h"
#include "FakeD2xx.h"

namespace pravolix {
namespace {

// Only OpenEx is filled in; its address is what tells this table from the fake's.
d2xx::Functions kernelTable() {
    d2xx::Functions kernel;
    kernel.OpenEx = [](void*, std::uint32_t, d2xx::Handle*) -> d2xx::Status { return d2xx::kOk; };
    return kernel;
}

TEST(TableChoice, TheKernelDriverServesWhenItHoldsAMonitorOrNoLibraryIsLoaded) {
    struct Case {
        const char* what;
        bool loaded;
        bool kernelHoldsMonitor;
        bool vendorChosen;
    };
    const std::vector<Case> cases = {
        {"no vendor library", false, false, false},
        {"no vendor library, monitor bound to the kernel driver", false, true, false},
        {"monitor bound to the kernel driver", true, true, false},
        {"vendor library and no bound monitor", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeD2xx fake;
        fake.devices = {{"PRAVOLIX VM-1", "PV1"}, {"PRAVOLIX VM-2", "PV2"}};
        // An empty table stands for a library that was not loaded.
        const d2xx::Functions vendor = c.loaded ? fake.functions() : d2xx::Functions{};
        const d2xx::Functions kernel = kernelTable();

        const d2xx::Functions chosen = d2xx::chooseFunctions(vendor, kernel, c.kernelHoldsMonitor);
        EXPECT_EQ(chosen.OpenEx, c.vendorChosen ? vendor.OpenEx : kernel.OpenEx);
        EXPECT_THAT(fake.calls, ::testing::IsEmpty()) << "the choice neither lists nor opens";
    }
}

}  // namespace
}  // namespace pravolix
