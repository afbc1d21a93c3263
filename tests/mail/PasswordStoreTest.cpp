/*
 * Runs PasswordStore with no keychain in reach: loading gives an empty password plus a notice, and
 * a saved password is still handed back by the same object.
 */
#include <gtest/gtest.h>

#include "PasswordStore.h"

namespace pravolix::mail {
namespace {

// The test processes have no session bus, so no credential store answers.
TEST(PasswordStore, WithoutACredentialStoreKeepsThePasswordForThisRunAndSaysSo) {
    PasswordStore store(QStringLiteral("Pravolix-test"));
    store.load();
    EXPECT_FALSE(store.reachable());
    EXPECT_EQ(store.password(), "");
    const std::string notice = store.sessionOnlyNotice();
    // rfind from position 0 matches a prefix only, which leaves the reason in the brackets open.
    EXPECT_EQ(notice.rfind("No credential store is reachable (", 0), 0u) << notice;
    EXPECT_NE(notice.find("kept for this run only"), std::string::npos) << notice;

    store.save("s3cret!");
    EXPECT_EQ(store.password(), "s3cret!");
    EXPECT_FALSE(store.reachable());
    EXPECT_EQ(store.sessionOnlyNotice().find("s3cret!"), std::string::npos);
}

}  // namespace
}  // namespace pravolix::mail
