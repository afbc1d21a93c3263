// The real window under a real window manager: where the close stores the
// window is where the next start puts it, frame included.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "FakeD2xx.h"
#include "MainForm.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

class PlacementOnDesktop : public testing::Test {
protected:
    // Starts the window, waits for the window manager to frame it, and
    // returns the outer top-left it got; closes it when `close` is set.
    QPoint startAndClose() {
        MainFormEnvironment env;
        env.d2xx = fake.functions();
        env.iniPath = iniPath();
        TMainForm form(std::move(env));
        form.show();
        EXPECT_TRUE(waitUntilExposed(&form));
        // Framed once the manager has told the window its frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry() != form.geometry(); }));
        QTest::qWait(100);
        frame = form.frameGeometry();
        client = form.geometry();
        // The place is stored once the session has closed.
        EXPECT_TRUE(closeAndWait(form));
        return frame.topLeft();
    }
    std::pair<int, int> storedTopLeft() const {
        const Settings loaded = [&] {
            Settings s;
            SettingsStore(iniPath()).load(s, {});
            return s;
        }();
        return {loaded.MFTop, loaded.MFLeft};
    }
    std::string iniPath() const { return dir.file("Pravolix.INI"); }

    TempDir dir;
    FakeD2xx fake;
    QRect frame, client;
};

TEST_F(PlacementOnDesktop, SeveralRoundsKeepTheWindowWhereItWas) {
    writeFile(iniPath(), "[Window]\nMFTop=200\nMFLeft=300\n");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(startAndClose(), QPoint(300, 200)) << "the outer top-left edge";
        EXPECT_GT(client.top(), frame.top()) << "the title bar is above the client area";
        EXPECT_EQ(storedTopLeft(), std::pair(200, 300));
    }
}

TEST_F(PlacementOnDesktop, TitleBarOffEveryScreenFallsBackToTheDefault) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    writeFile(iniPath(),
              "[Window]\nMFTop=100\nMFLeft=" + std::to_string(screen.right() + 400) + "\n");
    EXPECT_EQ(startAndClose(), QPoint(50, 50));
    EXPECT_EQ(storedTopLeft(), std::pair(50, 50));
}

TEST_F(PlacementOnDesktop, ATopEdgeAboveTheScreenIsKept) {
    writeFile(iniPath(), "[Window]\nMFTop=-20\nMFLeft=120\n");
    EXPECT_EQ(startAndClose(), QPoint(120, -20));
    EXPECT_EQ(storedTopLeft(), std::pair(-20, 120));
}

}  // namespace
}  // namespace pravolix::test
