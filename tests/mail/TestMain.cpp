#include <gtest/gtest.h>

#include "../support/SimLockFolder.h"

#ifdef PRAVOLIX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// QtKeychain and the dialogs need an application object.
int main(int argc, char** argv) {
    giveSimulatedMonitorsALockFolder();
#ifndef PRAVOLIX_TEST_OWN_BUS
    // No session bus: QtKeychain finds no credential store, as on the CI
    // machines, and a developer's real keyring stays untouched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
#endif
    // Test discovery runs the binary at build time, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
