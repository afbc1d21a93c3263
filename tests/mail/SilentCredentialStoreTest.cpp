// A session bus that never answers, on both of QtKeychain's roads to a store:
// libsecret, and QtDBus straight (KWallet), which is what a machine without
// libsecret-1-0 takes. The mail server dialog's save, then the window's start
// and first warnings, run in a child process (CredentialStoreChild.cpp) so
// that each case gets the bus and the loader path it needs, and so that a
// program whose end hangs is seen.
#include <gtest/gtest.h>

#include <QLibrary>

#include "FakeSessionBus.h"
#include "TempDir.h"

namespace pravolix::mail {
namespace {

struct StoreCase {
    const char* name;
    // session_bus.py: "silent" never says a word; "mute" answers Hello only.
    const char* bus;
    bool hideLibsecret;
    // A name the store's requests carry to the bus (logged by a mute bus).
    const char* requestedName;
};

void PrintTo(const StoreCase& store, std::ostream* out) { *out << store.name; }

const StoreCase kCases[] = {
    {"SilentBusLibsecret", "silent", false, nullptr},
    {"SilentBusQtDBus", "silent", true, nullptr},
    {"MuteBusLibsecret", "mute", false, "org.freedesktop.secrets"},
    {"MuteBusQtDBus", "mute", true, "org.kde.kwalletd5"},
};

// How long a child may take: its store waits 2 s, its end at most 1 s more.
constexpr int kChildLimitMs = 60000;

bool libsecretInstalled() { return QLibrary(QStringLiteral("secret-1"), 0).load(); }

class StoreThatNeverAnswers : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreThatNeverAnswers,
       WindowIsShownAndEachWarningSaysThatThePasswordIsUnreadAndSendsNothing) {
    const StoreCase& store = GetParam();
    if (!store.hideLibsecret && !libsecretInstalled())
        GTEST_SKIP() << "libsecret-1-0 is not installed (scripts/packages.sh installs it)";
    pravolix::test::TempDir dir;
    pravolix::test::FakeSessionBus bus(store.bus, dir.file("bus"), dir.file("bus.log"));

    pravolix::test::ChildProcess::Options options = pravolix::test::outputRead();
    options.mergeErrors = true;
    // QtKeychain picks its store by these; the cases choose by libsecret alone.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_SESSION_VERSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "QTKEYCHAIN_BACKEND"})
        options.environment[name] = std::nullopt;
    options.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir.file("bus");
    if (store.hideLibsecret) options.environment["LD_LIBRARY_PATH"] = PRAVOLIX_NO_LIBSECRET_DIR;
    pravolix::test::ChildProcess child(PRAVOLIX_CREDENTIAL_STORE_CHILD, {}, options);
    const bool ended = child.waitForExit(std::chrono::milliseconds(kChildLimitMs));
    if (!ended) child.kill();
    const std::string output = child.output();
    ASSERT_TRUE(ended) << "the child hung:\n" << output;
    EXPECT_TRUE(child.exitedNormally()) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 3 tests"), std::string::npos) << output;

    if (store.requestedName) {
        const std::string requests = pravolix::test::readFile(dir.file("bus.log"));
        EXPECT_NE(requests.find(store.requestedName), std::string::npos)
            << "the store was asked on another road:\n"
            << requests;
    }
}

INSTANTIATE_TEST_SUITE_P(SilentCredentialStore, StoreThatNeverAnswers, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StoreCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pravolix::mail
