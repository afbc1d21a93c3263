#include <gtest/gtest.h>

#include "WindowPlacement.h"

namespace pravolix {
namespace {

TEST(WindowPlacement, KeepsAPositionWhoseUpperHalfSomeScreenShows) {
    const QSize window(540, 190);
    const std::vector<QRect> oneScreen{{0, 0, 1024, 768}};
    const std::vector<QRect> twoScreens{{0, 0, 1024, 768}, {1024, 0, 1280, 1024}};
    struct Case {
        QPoint stored;
        const std::vector<QRect>& screens;
        QPoint placed;
    };
    const Case cases[] = {
        {{300, 200}, oneScreen, {300, 200}},
        {{120, -20}, oneScreen, {120, -20}},  // most of the window still shown
        {{-7, -20}, oneScreen, {-7, -20}},
        {{-530, 10}, oneScreen, {-530, 10}},  // a sliver at the left edge
        {{1500, 100}, oneScreen, {50, 50}},   // the unplugged second screen
        {{1500, 100}, twoScreens, {1500, 100}},
        {{100, 760}, oneScreen, {100, 760}},  // title bar at the bottom edge
        {{100, 768}, oneScreen, {50, 50}},    // below every screen
        {{100, -100}, oneScreen, {50, 50}},   // only the lower half shows
        {{100, 100}, {}, {100, 100}},         // no screen known: as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.x() << "," << c.stored.y());
        const QPoint placed = windowPlacement(c.stored, window, c.screens);
        EXPECT_EQ(placed, c.placed);
    }
}

}  // namespace
}  // namespace pravolix
