// pravolixd watched by strace: each open daily log reaches the disk at least
// once a second, and at once when a record's state differs from the last.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "ServiceProcess.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;

struct LogTrace {
    // When each record was written (seconds), and its reading.
    std::vector<std::pair<double, int>> records;
    // When each sync of the file began.
    std::vector<double> syncs;
};

// The daily logs' writes and syncs in strace's lines, by file name.
std::map<std::string, LogTrace> readTrace(const std::string& path) {
    static const std::regex write(
        R"(^\d+ +(\d+\.\d+) write\(\d+<[^>]*/(PRAVOLIX_[^>]+)>, ".*\\t(-?\d+)\\r\\n", \d+)");
    static const std::regex sync(
        R"(^\d+ +(\d+\.\d+) f(?:data)?sync\(\d+<[^>]*/(PRAVOLIX_[^>]+)>)");
    std::map<std::string, LogTrace> logs;
    std::ifstream trace(path);
    std::smatch match;
    for (std::string line; std::getline(trace, line);) {
        if (std::regex_search(line, match, write))
            logs[match[2]].records.emplace_back(std::stod(match[1]), std::stoi(match[3]));
        else if (std::regex_search(line, match, sync))
            logs[match[2]].syncs.push_back(std::stod(match[1]));
    }
    return logs;
}

std::string steered(const std::string& serial, const std::string& valueFile) {
    return "[device]\ndescription = PRAVOLIX VM\nserial = " + serial +
           "\nscenario = file\nvalue = 40\nvalue_file = " + valueFile + "\n";
}

TEST(LogSyncTrace, EachOpenLogIsSyncedEverySecondAndAtEachChangeOfState) {
    pravolix::test::TempDir steering;
    const std::string valueFile = steering.file("value");
    pravolix::test::writeFile(valueFile, "40\n");
    ServiceProcess service(run(steered("PV000001", valueFile) +
                                   "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\n"
                                   "scenario = steady\nvalue = 40\n",
                               "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    const std::string tracePath = steering.file("trace.txt");
    pravolix::test::ChildProcess strace(
        "strace", {"-f", "-y", "-ttt", "-s", "64", "-e", "trace=fdatasync,fsync,write", "-o",
                   tracePath, "-p", std::to_string(service.pid())});
    std::this_thread::sleep_for(1s);  // strace is attached
    // OK, then over the warning level, then back, then a fault.
    for (const char* value : {"40", "400", "40", "5"}) {
        pravolix::test::writeFile(valueFile, std::string(value) + "\n");
        std::this_thread::sleep_for(2500ms);
    }
    strace.signal(SIGINT);
    ASSERT_TRUE(strace.waitForExit(5s));
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit(3s));

    const auto logs = readTrace(tracePath);
    ASSERT_EQ(logs.size(), 2u) << pravolix::test::readFile(tracePath).substr(0, 2000);
    for (const auto& [name, log] : logs) {
        ASSERT_GE(log.records.size(), 50u) << name;
        ASSERT_FALSE(log.syncs.empty()) << name;
        // Every record but those of the last second is on the disk within a second.
        const double traceEnd = log.records.back().first;
        std::size_t sync = 0;
        double latest = 0;
        for (const auto& [written, value] : log.records) {
            if (written > traceEnd - 1.0) break;
            while (sync < log.syncs.size() && log.syncs[sync] < written) ++sync;
            ASSERT_LT(sync, log.syncs.size()) << name << ": a record never synced";
            latest = std::max(latest, log.syncs[sync] - written);
        }
        std::cout << "[ figures  ] " << name << ": " << log.records.size() << " records, "
                  << log.syncs.size() << " syncs, slowest to disk " << latest * 1000 << " ms\n";
        EXPECT_LE(latest, 1.0) << name;
        // A record whose state differs from the one before it is synced at once.
        const auto state = [](int value) { return value < 10 ? 2 : value > 100 ? 1 : 0; };
        int changes = 0;
        for (std::size_t i = 1; i < log.records.size(); ++i) {
            const auto& [written, value] = log.records[i];
            if (state(value) == state(log.records[i - 1].second)) continue;
            ++changes;
            const auto next = std::lower_bound(log.syncs.begin(), log.syncs.end(), written);
            ASSERT_NE(next, log.syncs.end()) << name << ": the change at " << value;
            EXPECT_LE(*next - written, 0.1) << name << ": the change to " << value;
        }
        EXPECT_EQ(changes, name.find("PV000001") != std::string::npos ? 3 : 0) << name;
    }
}

}  // namespace
}  // namespace pravolix::service::test
