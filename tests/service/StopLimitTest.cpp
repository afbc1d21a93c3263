#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ProgramEnd.h"
#include "TempDir.h"

namespace pravolix::service::test {
namespace {

// systemd kills the service TimeoutStopSec after asking it to stop; the
// stop limit the program keeps is derived from the same figure.
TEST(StopLimitTest, TheUnitsTimeoutStopSecIsTheOneTheProgramKnows) {
    const std::string unit = pravolix::test::readFile(PRAVOLIX_SERVICE_UNIT);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(unit, found, std::regex("\\nTimeoutStopSec=(\\d+)\\n"))) << unit;
    EXPECT_EQ(std::chrono::seconds(std::stoi(found[1])), kUnitStopTimeout);
}

}  // namespace
}  // namespace pravolix::service::test
