// "Open history…" where the days come slowly or not at all: a source that
// hangs while its monitors are listed, one whose answer comes after a newer
// folder's, one stopped halfway by Cancel, one that fails. The window's
// thread never waits for any of them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "HistoryDialog.h"
#include "LogLoader.h"

namespace pravolix::test {
namespace {

// Holds a worker until the test lets it go.
class Gate {
public:
    void open() {
        // The flag changes under the mutex, so a worker that has just found the gate shut cannot
        // miss the notification before it starts to wait. Once open, the gate stays open and later
        // passes go straight through.
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        // The condition lets a worker through that comes after open(), and sends one back to
        // waiting that woke without it.
        opened_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A source whose answers the test writes; each waits at its gate, if any.
class ScriptedSource final : public HistorySource {
public:
    // Null means the list of monitors is given at once. Only serials() waits here; readDays()
    // never does. These fields have no lock, so a test sets them before it hands the source to a
    // dialog or loader.
    std::shared_ptr<Gate> gate;
    std::vector<SerialDays> serialsAnswer;
    // Must be set before readDays() is called, as calling an empty std::function throws.
    std::function<std::optional<StationDays>(const DaysProgress&)> read;

    QString place() const override { return QStringLiteral("scripted"); }
    std::vector<SerialDays> serials() const override {
        if (gate) gate->pass();
        return serialsAnswer;
    }
    std::optional<StationDays> readDays(const std::string&, const DaySpan&, std::uint16_t,
                                        const DaysProgress& progress) const override {
        return read(progress);
    }
};

// 1 to 27 October, both ends counted, is 27 days: a log for each day.
SerialDays serial(const char* name) { return {name, QDate(2026, 10, 1), QDate(2026, 10, 27), 27}; }

QPushButton* okOf(HistoryDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

TEST(HistoryDialogListing, AFolderThatHangsLeavesTheDialogAnsweringAndItsEndWaitsForNothing) {
    // Shared with the source, so the gate lives as long as a worker may still be waiting at it.
    auto gate = std::make_shared<Gate>();
    auto hung = std::make_shared<ScriptedSource>();
    hung->gate = gate;
    hung->serialsAnswer = {serial("PV000001")};
    {
        HistoryDialog dialog(nullptr, QStringLiteral("/mnt/hung"), {}, QDate(2026, 10, 27),
                             [&](const QString&) { return hung; });
        dialog.show();
        // The dialog's loop goes on while the listing hangs.
        QTest::qWait(200);
        EXPECT_TRUE(dialog.listing());
        EXPECT_FALSE(okOf(dialog)->isEnabled());
        // No request can be made before a monitor is listed.
        EXPECT_FALSE(dialog.request());
    }
    // Closed while the worker still hangs; had its end waited, this is never reached.
    gate->open();
    // Gives the released worker time to bring its answer while the dialog it was meant for is
    // already gone.
    QTest::qWait(100);
}

TEST(HistoryDialogListing, ALateAnswerOfAFolderLeftBehindIsDropped) {
    auto gate = std::make_shared<Gate>();
    std::map<QString, std::shared_ptr<ScriptedSource>> sources;
    sources["/slow"] = std::make_shared<ScriptedSource>();
    sources["/slow"]->gate = gate;
    sources["/slow"]->serialsAnswer = {serial("PV000001")};
    sources["/fast"] = std::make_shared<ScriptedSource>();
    sources["/fast"]->serialsAnswer = {serial("PV000002"), serial("PV000003")};
    HistoryDialog dialog(nullptr, QStringLiteral("/slow"), {}, QDate(2026, 10, 27),
                         [&](const QString& folder) { return sources.at(folder); });
    dialog.show();
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("leFolder"));
    auto* serials = dialog.findChild<QComboBox*>(QStringLiteral("cbSerial"));
    // The path is set whole: the map knows just the two folders, and at() throws for a half-typed
    // one.
    folder->setText(QStringLiteral("/fast"));
    // Listing ends although the worker for /slow is still held at its gate, so it follows the
    // newest folder alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.listing(); }));
    EXPECT_EQ(serials->count(), 2);
    gate->open();
    // A dropped answer gives no sign to wait for, so the late one gets a fixed time to do its harm
    // before the list is checked again.
    QTest::qWait(300);
    ASSERT_EQ(serials->count(), 2) << "the slow folder's answer came after the fast one's";
    EXPECT_EQ(serials->itemData(0).toString(), "PV000002");
    const auto request = dialog.request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->source, sources["/fast"]);
    // From the 21st to the 27th, the day the dialog was given, is seven days with both ends
    // counted.
    EXPECT_EQ(request->span.first, QDate(2026, 10, 21));
}

class HistoryLoading : public ::testing::Test {
protected:
    void start(std::function<std::optional<StationDays>(const DaysProgress&)> read) {
        auto source = std::make_shared<ScriptedSource>();
        source->read = std::move(read);
        loader.startHistory({source, "PV000001", {QDate(2026, 10, 21), QDate(2026, 10, 27)}}, 100);
    }

    HistoryLoading() {
        // Connected without a context object, these lambdas run in the thread that emits. The
        // lists they fill have no lock, so the tests rely on the loader emitting in the test's own
        // thread.
        QObject::connect(&loader, &LogLoader::loaded,
                         [this](const std::shared_ptr<OpenedLog>& log) { loaded.push_back(log); });
        QObject::connect(&loader, &LogLoader::failed,
                         [this](const QString& message) { failed.push_back(message); });
        QObject::connect(&loader, &LogLoader::progressed, [this](qint64 read, qint64 total) {
            progressed.emplace_back(read, total);
        });
    }

    LogLoader loader;
    std::vector<std::shared_ptr<OpenedLog>> loaded;
    QStringList failed;
    std::vector<std::pair<qint64, qint64>> progressed;
};

TEST_F(HistoryLoading, TheDaysArriveWithTheirNotesAndRunsAndTheProgressOverAllTheirBytes) {
    start([](const DaysProgress& progress) {
        StationDays days;
        for (int i = 0; i < 100; ++i) {
            days.history.append(1000LL * i, 760, ReadingState::VacuumWarning);
            // The steps go from 10 to 1000 of 1000. The answer is ignored, as nothing cancels this
            // read.
            progress(static_cast<std::uint64_t>(i + 1) * 10, 1000);
        }
        DayNote missing;
        missing.day = QDate(2026, 10, 21);
        missing.missing = true;
        days.days.push_back(missing);
        return days;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.empty(); }));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(loader.loading());
    const std::shared_ptr<OpenedLog>& opened = loaded.at(0);
    EXPECT_EQ(opened->log.history.size(), 100u);
    EXPECT_EQ(opened->log.serial, "PV000001");
    ASSERT_EQ(opened->days.size(), 1u);
    EXPECT_TRUE(opened->days[0].missing);
    EXPECT_TRUE(opened->runs.runs.empty()) << "vented all along";
    ASSERT_FALSE(progressed.empty());
    // The total must be exact, but the last step seen is only held to at most 1000, so the test
    // does not depend on the final step being passed on.
    EXPECT_EQ(progressed.back().second, 1000);
    EXPECT_LE(progressed.back().first, 1000);
}

TEST_F(HistoryLoading, CancelStopsTheReadAtItsNextProgressAndNothingArrives) {
    // Shared and copied into the lambda, so the worker can set it whatever has become of the
    // test's own variables; atomic because two threads use it.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    start([stopped](const DaysProgress& progress) -> std::optional<StationDays> {
        // A read that goes on until it is told to stop.
        for (std::uint64_t read = 0;; ++read) {
            // The remainder keeps the count below the total however long the loop runs: after 999
            // it starts again at 0.
            if (!progress(read % 1000, 1000)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        *stopped = true;
        return std::nullopt;
    });
    QTest::qWait(50);
    ASSERT_TRUE(loader.loading());
    loader.cancel();
    // Checked straight after cancel(), with no event loop in between: the loader is free at once,
    // whether or not the worker has stopped yet. The wait below then shows that the worker does
    // stop.
    EXPECT_FALSE(loader.loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped->load(); }));
    // Time for a result or an error of the cancelled read to turn up, if one were wrongly sent.
    QTest::qWait(100);
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(HistoryLoading, ASourceThatFailsSaysWhy) {
    start([](const DaysProgress&) -> std::optional<StationDays> {
        throw std::runtime_error("The station service is not running");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }));
    // The exception's own text reaches failed() unchanged, with nothing put before or after it.
    EXPECT_EQ(failed.at(0), "The station service is not running");
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(loader.loading());
}

}  // namespace
}  // namespace pravolix::test
