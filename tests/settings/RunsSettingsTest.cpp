/*
 * Checks how SettingsStore treats the thresholds in [Runs] and the reference run kept for each
 * serial. A threshold case writes one file and reads it in two ways: loadRuns puts the default in
 * place of a refused value and carries on, while checkStrictly raises BadSetting with the section
 * and key at fault. The reference test then stores, reads and clears entries in a file that
 * already holds a threshold, to show that the two kinds do not disturb each other.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "SettingsStore.h"
#include "TempDir.h"

namespace pravolix {
namespace {

struct RunsCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char* name;
    const char* text;
    // This and the next four are what loadRuns must give once defaults are filled in: 1.2, 3, 3, 2
    // and 5 for keys that are absent or refused.
    double slowFactor;
    double slowDeviations;
    double tailDeviations;
    double tailLeast;
    std::uint32_t baselineRuns;
    // The key the service's strict check refuses, or none.
    const char* refused;
};

class RunsKeys : public ::testing::TestWithParam<RunsCase> {};

// Each case: what both programs read (a refused value keeps its default),
// and whether the service's strict check stops the start at it.
TEST_P(RunsKeys, ReadAndCheckedStrictly) {
    const RunsCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("pravolix.ini");
    test::writeFile(path, c.text);
    const SettingsStore store(path);
    const RunsSettings runs = store.loadRuns();
    EXPECT_DOUBLE_EQ(runs.SlowFactor, c.slowFactor);
    EXPECT_DOUBLE_EQ(runs.SlowDeviations, c.slowDeviations);
    EXPECT_DOUBLE_EQ(runs.TailDeviations, c.tailDeviations);
    EXPECT_DOUBLE_EQ(runs.TailLeast, c.tailLeast);
    EXPECT_EQ(runs.BaselineRuns, c.baselineRuns);
    if (!c.refused) {
        EXPECT_NO_THROW(store.checkStrictly(1000));
        return;
    }
    try {
        // Another type of exception would escape the handler below and fail the test, so the
        // refusal has to be a BadSetting.
        store.checkStrictly(1000);
        ADD_FAILURE() << "accepted";
    } catch (const BadSetting& error) {
        EXPECT_EQ(error.key, c.refused) << error.what();
    }
}

// A refused value is dropped whole: 1,5 does not become 1, and 1e1 does not become 10.
// BaselineRuns is accepted at 20 and refused at 4 and 21.
INSTANTIATE_TEST_SUITE_P(
    Table, RunsKeys,
    ::testing::Values(
        RunsCase{"NoSectionGivesTheDefaults", "[Config]\nWLevel=100\n", 1.2, 3, 3, 2, 5, nullptr},
        RunsCase{"EveryKeySet",
                 "[Runs]\nSlowFactor=1.5\nSlowDeviations=2.5\nTailDeviations=4\nTailLeast=0.5\n"
                 "BaselineRuns=9\n",
                 1.5, 2.5, 4, 0.5, 9, nullptr},
        RunsCase{"BlanksAndCaseOfNames", "[runs]\nslowfactor = 2 \nbaselineruns = 20\n", 2, 3, 3, 2,
                 20, nullptr},
        RunsCase{"DecimalCommaRefused", "[Runs]\nSlowFactor=1,5\n", 1.2, 3, 3, 2, 5,
                 "[Runs] SlowFactor"},
        RunsCase{"FactorBelowOneRefused", "[Runs]\nSlowFactor=0.9\n", 1.2, 3, 3, 2, 5,
                 "[Runs] SlowFactor"},
        RunsCase{"ExponentRefused", "[Runs]\nSlowDeviations=1e1\n", 1.2, 3, 3, 2, 5,
                 "[Runs] SlowDeviations"},
        RunsCase{"NegativeRefused", "[Runs]\nTailDeviations=-1\n", 1.2, 3, 3, 2, 5,
                 "[Runs] TailDeviations"},
        RunsCase{"WordRefused", "[Runs]\nTailLeast=two\n", 1.2, 3, 3, 2, 5, "[Runs] TailLeast"},
        RunsCase{"TailAboveAtmosphereRefused", "[Runs]\nTailLeast=761\n", 1.2, 3, 3, 2, 5,
                 "[Runs] TailLeast"},
        RunsCase{"FewerThanFiveRunsRefused", "[Runs]\nBaselineRuns=4\n", 1.2, 3, 3, 2, 5,
                 "[Runs] BaselineRuns"},
        RunsCase{"MoreRunsThanKeptRefused", "[Runs]\nBaselineRuns=21\n", 1.2, 3, 3, 2, 5,
                 "[Runs] BaselineRuns"},
        RunsCase{"FractionOfARunRefused", "[Runs]\nBaselineRuns=5.5\n", 1.2, 3, 3, 2, 5,
                 "[Runs] BaselineRuns"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference run is kept per serial beside the thresholds, read back as
// written, cleared by storing nothing, and refused for a serial no key can name.
TEST(RunsReference, KeptPerSerialAndCleared) {
    test::TempDir dir;
    const std::string path = dir.file("Pravolix.INI");
    test::writeFile(path, "[Runs]\nSlowFactor=1.3\n");
    const SettingsStore store(path);
    EXPECT_EQ(store.loadReference("PV000001"), std::nullopt);
    store.storeReference("PV000001", "2026-12-16T10:14:07.123+01:00");
    store.storeReference("PV000002", "2026-12-17T08:00:00.000+01:00");
    EXPECT_EQ(store.loadReference("PV000001"), "2026-12-16T10:14:07.123+01:00");
    EXPECT_EQ(store.loadReference("PV000002"), "2026-12-17T08:00:00.000+01:00");
    EXPECT_DOUBLE_EQ(store.loadRuns().SlowFactor, 1.3);
    // The strict check must not take the stored references for bad settings.
    EXPECT_NO_THROW(store.checkStrictly(1000));
    // The expected map is ordered by serial, so the order of entries in the file plays no part.
    EXPECT_EQ(store.loadReferences(),
              (std::map<std::string, std::string>{{"PV000001", "2026-12-16T10:14:07.123+01:00"},
                                                  {"PV000002", "2026-12-17T08:00:00.000+01:00"}}));
    // Clearing one serial must leave the other's entry alone, which the read of PV000002 confirms.
    store.storeReference("PV000001", std::nullopt);
    EXPECT_EQ(store.loadReference("PV000001"), std::nullopt);
    EXPECT_EQ(store.loadReference("PV000002"), "2026-12-17T08:00:00.000+01:00");
    // Only storing raises for these serials; looking one up gives nullopt, as for a serial without
    // a reference.
    for (const char* serial : {"", "PV 1", "PV=1", "PV[1]", "PV;1"}) {
        EXPECT_THROW(store.storeReference(serial, "2026-12-16T10:14:07.123+01:00"),
                     std::runtime_error)
            << serial;
        EXPECT_EQ(store.loadReference(serial), std::nullopt) << serial;
    }
}

}  // namespace
}  // namespace pravolix
