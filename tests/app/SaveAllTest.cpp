/*
 * Drives the main form's Save All handler and compares the places where its outcome shows: the
 * session's settings, the INI file and the deferred error boxes. A test starts the form on some
 * INI text, types through fill, which also clicks, and then looks at all three. The failure cases
 * pin down a save that goes field by field, so what came before the bad field can already be in
 * effect.
 */
#include "MainFormFixture.h"

namespace pravolix::test {
namespace {

class SaveAll : public MainFormTest {
protected:
    void fill(const char* delay, const char* level, bool useEM, const char* name,
              const char* address) {
        c().edDelay->setText(QString::fromLatin1(delay));
        c().edWLevel->setText(QString::fromLatin1(level));
        c().cb1->setChecked(useEM);
        c().edEMName->setText(QString::fromLatin1(name));
        c().edEMAddress->setText(QString::fromLatin1(address));
        form->btnSaveAllClick();
    }
    const Settings& held() { return session().settings(); }
};

TEST_F(SaveAll, DefaultsAreWrittenAfterTheWindowSection) {
    start("[Window]\nMFTop=1\nMFLeft=2\n");
    form->btnSaveAllClick();
    EXPECT_EQ(
        readFile(iniPath()),
        "[Window]\nMFTop=1\nMFLeft=2\n[Config]\nDelay=60\nWLevel=100\nUseEM=0\nEMName=\nEMAdd=\n");
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
}

struct DelayCase {
    const char* typed;
    std::uint16_t held;
};

// GoogleTest finds this overload by the argument's type and prints the typed text when a case
// fails; the quotes make the leading space of ' 60' visible.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << "'" << c.typed << "'"; }

class SaveDelay : public SaveAll, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(SaveDelay, KeepsTheLow16BitsAndTheTypedText) {
    start();
    fill(GetParam().typed, "100", false, "", "");
    // Only the low 16 bits are held: 70000 - 65536 = 4464, and -1 wraps to 65535. Both $3C and
    // 0x3C are read as hexadecimal, 3 * 16 + 12 = 60.
    EXPECT_EQ(held().Delay, GetParam().held);
    EXPECT_EQ(c().edDelay->text().toStdString(), GetParam().typed);
    // The line end is part of the search, as Delay=60 alone would also be found in Delay=600.
    EXPECT_NE(readFile(iniPath()).find("Delay=" + std::to_string(GetParam().held) + "\r\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveDelay,
                         ::testing::Values(DelayCase{"70000", 4464}, DelayCase{"-1", 65535},
                                           DelayCase{"$3C", 60}, DelayCase{"0x3C", 60},
                                           DelayCase{" 60", 60}, DelayCase{"0", 0}));

TEST_F(SaveAll, BadDelayChangesNothing) {
    // A trailing space is refused although a leading one is accepted, and 2147483648 is one more
    // than a signed 32-bit integer holds.
    for (const char* typed : {"60 ", "", "abc", "2147483648"}) {
        form.reset();
        start("[Config]\nDelay=5\n");
        fill(typed, "7", true, "n", "a");
        showDeferredBoxes();
        ASSERT_EQ(boxes->errors.size(), 1u);
        EXPECT_EQ(boxes->errors[0], "'" + std::string(typed) + "' is not a valid integer value");
        EXPECT_EQ(held().Delay, 5);
        EXPECT_FALSE(held().UseEM);
        EXPECT_EQ(readFile(iniPath()), "[Config]\nDelay=5\n");
        boxes->errors.clear();
    }
}

TEST_F(SaveAll, BadLevelLeavesTheSwitchInEffectButUnwritten) {
    start("[Config]\nDelay=5\nWLevel=7\nUseEM=0\n");
    fill("6", "abc", true, "n", "a");
    showDeferredBoxes();
    EXPECT_EQ(boxes->errors, std::vector<std::string>{"'abc' is not a valid integer value"});
    // The delay was both held and written before the level failed, while the mail switch was only
    // held: the file below has Delay=6 but still UseEM=0.
    EXPECT_EQ(held().Delay, 6);
    EXPECT_TRUE(held().UseEM);
    EXPECT_EQ(held().WLevel, 7);
    EXPECT_EQ(held().EMName, "");
    EXPECT_EQ(readFile(iniPath()), "[Config]\nDelay=6\nWLevel=7\nUseEM=0\n");
}

TEST_F(SaveAll, UnwritableSettingsKeepTheFirstValuesForThisRun) {
    // The form is built by hand here because its INI path must lie in a folder that cannot be
    // written.
    MainFormEnvironment env;
    env.d2xx = fake.functions();
    env.iniPath = unwritableFolder() + "/Pravolix.INI";
    env.boxes = boxes;
    form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    fill("30", "50", true, "n", "a");
    showDeferredBoxes();
    EXPECT_EQ(boxes->errors, std::vector<std::string>{"Unable to write to " + unwritableFolder() +
                                                      "/Pravolix.INI"});
    EXPECT_EQ(held().Delay, 30);
    EXPECT_TRUE(held().UseEM);
    // The level stays at its default of 100, not the typed 50: the save ends at the failed write,
    // with one box and not one for each value.
    EXPECT_EQ(held().WLevel, 100);
}

TEST_F(SaveAll, NewValuesJudgeTheNextReadingAndKeepTheRunsMailFlag) {
    attach({monitor("FT1")});
    start("[Config]\nDelay=0\nUseEM=1\nEMAdd=x@y.z\n");
    form->BitBtn1Click();
    receive("mmHg:500\r");
    ASSERT_EQ(sender->sent.size(), 1u);
    form->BitBtn1Click();
    // The temporary string lives until fill returns, so the pointer from c_str() stays valid for
    // the whole call.
    fill("0", "600", true, std::string(3000, 'n').c_str(), "other@y.z");
    receive("mmHg:500\r");
    EXPECT_EQ(warningText(), "Vacuum OK");
    form->BitBtn1Click();
    fill("0", "10", true, "n", "other@y.z");
    form->BitBtn1Click();
    receive("mmHg:500\r");
    // The reading stays 500 while the level moves from the default 100 to 600 and then 10, giving
    // a warning, OK and a warning again.
    EXPECT_EQ(warningText(), "Vacuum Warning");
    EXPECT_EQ(sender->sent.size(), 1u) << "one e-mail per run";
    EXPECT_EQ(held().EMName, "n");
}

TEST_F(SaveAll, LongTextsAreStoredWhole) {
    start();
    const std::string name(3000, 'n');
    fill("1", "2", false, name.c_str(), "a@b.c");
    EXPECT_EQ(held().EMName, name);
    form.reset();
    start();
    // The second start is given no text, so the name comes from the file the save left; the cut
    // from 3000 happens on loading, not on saving.
    EXPECT_EQ(c().edEMName->text().size(), 2047) << "the load keeps 2047 characters";
}

}  // namespace
}  // namespace pravolix::test
