#include <gtest/gtest.h>

#include <QApplication>

#include "../support/SimLockFolder.h"

// Widgets need an application object; tests run on the offscreen platform.
int main(int argc, char** argv) {
    giveSimulatedMonitorsALockFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
