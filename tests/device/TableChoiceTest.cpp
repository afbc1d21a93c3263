#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "D2xxLibrary.h"
#include "FakeD2xx.h"

namespace pravolix {
namespace {

d2xx::Functions kernelTable() {
    d2xx::Functions kernel;
    kernel.OpenEx = [](void*, std::uint32_t, d2xx::Handle*) -> d2xx::Status { return d2xx::kOk; };
    return kernel;
}

TEST(TableChoice, TheVendorLibraryServesOnlyWhenItOpensAListedMonitor) {
    struct Case {
        const char* what;
        bool loaded;
        std::vector<test::FakeDevice> devices;
        d2xx::Status openStatus;
        bool vendorChosen;
    };
    const std::vector<Case> cases = {
        {"no vendor library", false, {}, d2xx::kOk, false},
        {"nothing attached", true, {}, d2xx::kOk, false},
        {"only other bridges", true, {{"USB Serial Converter", "FT1"}}, d2xx::kOk, false},
        {"monitor claimed by the kernel driver",
         true,
         {{"PRAVOLIX VM-1", "PV1"}},
         d2xx::kDeviceNotOpened,
         false},
        {"monitor the library opens",
         true,
         {{"USB Serial Converter", "FT1"}, {"PRAVOLIX VM-1", "PV1"}},
         d2xx::kOk,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeD2xx fake;
        fake.devices = c.devices;
        fake.openStatus = c.openStatus;
        const d2xx::Functions vendor = c.loaded ? fake.functions() : d2xx::Functions{};
        const d2xx::Functions kernel = kernelTable();

        const d2xx::Functions chosen = d2xx::chooseFunctions(vendor, kernel);
        EXPECT_EQ(chosen.OpenEx, c.vendorChosen ? vendor.OpenEx : kernel.OpenEx);
        if (c.vendorChosen) {
            EXPECT_EQ(fake.calls.back(), "Close") << "the trial open leaves the monitor free";
        }
    }
}

}  // namespace
}  // namespace pravolix
