// The start's one question to the desktop's session bus, against buses that
// answer (a real dbus-daemon), greet and then keep silent, keep silent from
// the start, have no room for a connection, or are not there; and the notice
// a silent bus leaves in the status bar.
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <chrono>

#include "DaemonSessionBus.h"
#include "FakeSessionBus.h"
#include "MainFormFixture.h"
#include "SessionBusCheck.h"
#include "StatusNotices.h"

namespace pravolix::test {
namespace {

using std::chrono::milliseconds;

// The bus address of this process for one test, then the one it had.
class BusAddress {
public:
    explicit BusAddress(const std::string& address)
        : had_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")),
          before_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
    }
    ~BusAddress() {
        if (had_)
            qputenv("DBUS_SESSION_BUS_ADDRESS", before_);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    bool had_;
    QByteArray before_;
};

struct BusCase {
    const char* name;
    // session_bus.py's, "daemon" for a real bus, or nullptr for no bus at all
    const char* mode;
    bool silent;
    // Known only once the bound has run out.
    bool waitedFor;
};

class SessionBusAtStart : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusAtStart, IsAskedOnceAndWaitedForNoLongerThanTheBound) {
    TempDir dir;
    std::unique_ptr<FakeSessionBus> fake;
    std::unique_ptr<DaemonSessionBus> daemon;
    const char* mode = GetParam().mode;
    if (mode && std::string(mode) == "daemon")
        daemon = std::make_unique<DaemonSessionBus>(dir.file("bus"));
    else if (mode)
        fake = std::make_unique<FakeSessionBus>(mode, dir.file("bus"), dir.file("bus.log"));
    const BusAddress address("unix:path=" + dir.file("bus"));
    constexpr milliseconds kBound{400};
    QElapsedTimer clock;
    clock.start();
    SessionBusCheck check(kBound);
    EXPECT_EQ(check.silent(), GetParam().silent);
    // A silent bus is waited for up to the bound, and not much beyond it.
    EXPECT_LT(clock.elapsed(), kBound.count() + 1000);
    if (GetParam().waitedFor) {
        EXPECT_GE(clock.elapsed(), kBound.count() - 50);
    }
    EXPECT_EQ(check.silent(), GetParam().silent) << "asked once, the answer stays";
}

INSTANTIATE_TEST_SUITE_P(Buses, SessionBusAtStart,
                         ::testing::Values(BusCase{"SilentFromTheStart", "silent", true, true},
                                           BusCase{"SilentAfterItsGreeting", "mute", true, true},
                                           BusCase{"NoRoomForAConnection", "full", true, false},
                                           BusCase{"NotThere", nullptr, false, false},
                                           BusCase{"Answering", "daemon", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionBusAtStart, ABusLeftAloneIsNoBusForAnyLaterClient) {
    TempDir dir;
    FakeSessionBus bus("silent", dir.file("bus"), dir.file("bus.log"));
    const BusAddress address("unix:path=" + dir.file("bus"));
    SessionBusCheck::leaveSilentBusAlone();
    // A later client (here another check) finds no bus at once.
    QElapsedTimer clock;
    clock.start();
    SessionBusCheck later(milliseconds(2000));
    EXPECT_FALSE(later.silent());
    EXPECT_LT(clock.elapsed(), 1000);
}

// What a screen reader would get: the label's accessible name.
std::string readAloud(QWidget* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "";
}

TEST_F(MainFormTest, ASilentBusIsNoticedInTheStatusBarWhole) {
    const std::string whole =
        "The desktop's session bus does not answer: screen reader and password store are off "
        "for this run";
    for (const bool connected : {false, true}) {
        attach(connected ? std::vector<FakeDevice>{monitor("PV000001")}
                         : std::vector<FakeDevice>{});
        start();
        SessionBusCheck::postNotice(*c().sbNotice);
        const QLabel* notice = c().sbNotice;
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->toolTip().toStdString(), whole);
        EXPECT_EQ(readAloud(c().sbNotice), whole);
        // Beside the connection text it fits in its shorter wording, not cut.
        EXPECT_FALSE(notice->text().contains(QChar(0x2026))) << notice->text().toStdString();
        EXPECT_GE(notice->width(), QFontMetrics(notice->font()).horizontalAdvance(notice->text()));
        EXPECT_GT(notice->geometry().left(),
                  QFontMetrics(c().sb1->font()).horizontalAdvance(c().sb1->currentMessage()));
        form.reset();
    }
}

}  // namespace
}  // namespace pravolix::test
