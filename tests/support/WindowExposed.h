#pragma once

#include <QTest>
#include <QWidget>

namespace pravolix::test {

// A real desktop on a loaded machine may take longer than Qt's default five
// seconds to map a window; a window that never comes still fails the test.
inline bool waitUntilExposed(QWidget* window) {
    constexpr int kExposeWaitMs = 30000;
    return QTest::qWaitForWindowExposed(window, kExposeWaitMs);
}

}  // namespace pravolix::test
