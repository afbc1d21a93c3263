// The window monitoring on its own: a slow pump-down is told in its status
// bar's notices and by one e-mail of its own, beside the warning e-mail.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdio>
#include <string>

#include "MainFormFixture.h"
#include "PumpDownSeries.h"
#include "StatusNotices.h"

namespace pravolix::test {
namespace {

std::size_t sentWith(const std::vector<std::string>& sent, const std::string& what) {
    std::size_t count = 0;
    for (const std::string& text : sent) count += text.find(what) != std::string::npos;
    return count;
}

// Five usual pump-downs and a slow pump played through the window's own
// session, a reading a second on the window's clock: the slow one is told
// once, while it runs; the usual ones are not. The [Runs] slow factor comes
// from the window's settings file.
TEST_F(MainFormTest, ASlowPumpDownIsOneNoticeAndOneEMailOfItsOwn) {
    attach({monitor("PV000001")});
    start(
        "[Config]\nDelay=0\nWLevel=100\nUseEM=1\nEMName=Shift\nEMAdd=shift@example.com\n"
        "[Runs]\nSlowFactor=1.5\n");
    form->BitBtn1Click();
    receive("PRAVOLIX SIM 1.0\r");
    using enum RunKind;
    ScriptTiming timing;
    timing.tauSeconds = 10;
    timing.runSeconds = 60;
    timing.ventSeconds = 40;
    ReadingHistory history;
    SeriesMaker maker(history, clock.toMSecsSinceEpoch(), 1000, 100);
    maker.play(PumpDownScript({Normal, Normal, Normal, Normal, Normal, SlowPump}, timing));
    std::size_t toldAt = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const ReadingHistory::Entry entry = history.at(i);
        clock = QDateTime::fromMSecsSinceEpoch(entry.position);
        char line[16];
        std::snprintf(line, sizeof line, "mmHg:%03d\r", static_cast<int>(entry.value));
        receive(line);
        if (!toldAt && c().sbNotice->shown().contains(QStringLiteral("pump-down slow"))) toldAt = i;
    }
    // Told during the sixth run: 40 s vented, then five runs of 100 s.
    ASSERT_GT(toldAt, 540u) << c().sbNotice->shown().toStdString();
    EXPECT_LT(toldAt, 600u);
    const std::string shown = c().sbNotice->shown().toStdString();
    EXPECT_EQ(shown.rfind("PV000001: pump-down slow, ", 0), 0u) << shown;
    EXPECT_NE(shown.find("; the baseline reaches 100 mm Hg in "), std::string::npos) << shown;
    // One e-mail of its own, and the warning e-mail of the vented start, once.
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sentWith(sender->sent, "PV000001: pump-down slow, "), 1u);
    EXPECT_EQ(sentWith(sender->sent, "Vacuum Warning"), 1u);
    EXPECT_EQ(sender->sent.size(), 2u);
    EXPECT_TRUE(boxes->errors.empty());
}

}  // namespace
}  // namespace pravolix::test
