#include <gtest/gtest.h>

#include <QApplication>

#include "SimLockFolder.h"

// For tests run through with-desktop.sh: the window goes to a real X display
// with a window manager, not to the offscreen platform.
int main(int argc, char** argv) {
    giveSimulatedMonitorsALockFolder();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
