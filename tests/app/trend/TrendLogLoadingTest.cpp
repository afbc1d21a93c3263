// Opening a log in the Trend window: read in the background with its
// progress and a Cancel, while the live curve goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QChart>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QXYSeries>

#include "DataLogFile.h"
#include "LineBreaks.h"
#include "LogFormat.h"
#include "ProgramEnd.h"
#include "RecordingBoxes.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix::test {
namespace {

const LogFormat kFormat{true, '\t', ':'};
const QDateTime kLogStart(QDate(2024, 2, 1), QTime(8, 0, 0), Qt::UTC);

std::string records(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += kFormat.record(std::to_string(100 + i % 800), kLogStart.addSecs(i));
    return text;
}

// A log of `count` readings, one a second, `gapEvery` readings followed by a
// minute's silence (0: none).
std::string writeLongLog(const std::string& path, int count, int gapEvery = 0) {
    DataLogFile log;
    log.create(path);
    log.write(kFormat.header("1.0.2.7", "PV000002"));
    std::string batch;
    int silence = 0;
    for (int i = 0; i < count; ++i) {
        if (gapEvery > 0 && i > 0 && i % gapEvery == 0) silence += 60;
        batch += kFormat.record(std::to_string(100 + i % 800), kLogStart.addSecs(i + silence));
        if (batch.size() > 1 << 20) {
            log.write(batch);
            batch.clear();
        }
    }
    log.write(batch);
    log.close();
    return path;
}

class TrendLogLoading : public ::testing::Test {
protected:
    TrendLogLoading() {
        TrendFileDialogs dialogs{[this](QWidget*, const QString&) { return logChoice; },
                                 [](QWidget*, const QString&) { return QString(); }};
        window = std::make_unique<TrendWindow>(store, boxes, dialogs);
        window->resize(800, 500);
        window->show();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->chart()->chart()->plotArea().width() > 100; }));
    }

    void choose(const std::string& path) { logChoice = QString::fromStdString(path); }
    bool finished() {
        return QTest::qWaitFor([&] { return !window->loadingLog(); }, 60000);
    }
    void feed(int value) {
        window->addReading({value, std::to_string(value), clock, ReadingState::VacuumOk}, false);
        clock = clock.addSecs(1);
    }
    QList<double> shownValues() const {
        QList<double> values;
        for (const QXYSeries* stretch : readingStretches(window->chart()->chart()))
            for (const QPointF& point : stretch->points()) values.append(point.y());
        return values;
    }
    template <typename Control>
    Control* control(const char* name) const {
        return window->findChild<Control*>(QString::fromLatin1(name));
    }
    QString source() const { return control<QLabel>("lbSource")->text(); }

    TempDir dir;
    SettingsStore store{dir.file("Pravolix.INI")};
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    QString logChoice;
    QDateTime clock{QDate(2024, 1, 31), QTime(14, 25, 1)};
    std::unique_ptr<TrendWindow> window;
};

TEST_F(TrendLogLoading, ALongLogShowsItsProgressThenTheLog) {
    choose(writeLongLog(dir.file("PRAVOLIX_240201_080000.txt"), 1500000));
    auto* progress = control<QProgressBar>("pbLoading");
    QList<int> shown;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) {
        if (progress->isVisible()) shown.append(value);
    });
    EXPECT_FALSE(progress->isVisible());
    window->btnOpenLogClick();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnCancelLoad")->isVisible());
    EXPECT_FALSE(control<QPushButton>("btnOpenLog")->isEnabled()) << "one log at a time";
    ASSERT_TRUE(finished());
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](int value) {
        return value > 0 && value < progress->maximum();
    })) << "progress between start and end";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(control<QPushButton>("btnCancelLoad")->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnOpenLog")->isEnabled());
    EXPECT_EQ(source(), "PRAVOLIX_240201_080000.txt: 1500000 readings");
    EXPECT_EQ(window->shownHistory().at(1499999).value, 100 + 1499999 % 800);
    // The log holds the clock's reading, read back as local time.
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    EXPECT_EQ(window->chart()->chart()->title(),
              "Pravolix S/N PV000002, " + kLogStart.toString(format) + " to " +
                  kLogStart.addSecs(1499999).toString(format) + ", PRAVOLIX_240201_080000.txt");
}

TEST_F(TrendLogLoading, ALogCutByAPowerCutShowsItsWholeRecordsAndTellsTheCutLine) {
    const std::string path = writeLongLog(dir.file("PRAVOLIX_240201_080000.txt"), 20);
    std::string bytes = readFile(path);
    bytes.resize(bytes.size() - 9);  // the last record's time and reading
    writeFile(path, bytes);
    choose(path);
    window->btnOpenLogClick();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(boxes->errors.empty()) << "a cut log is no error";
    EXPECT_EQ(source(), "PRAVOLIX_240201_080000.txt: 19 readings; line 27 cut short, not shown");
    EXPECT_EQ(window->shownHistory().size(), 19u);
    EXPECT_EQ(window->shownHistory().at(18).value, 118);
}

TEST_F(TrendLogLoading, CancelLeavesTheViewAsItWas) {
    choose(writeLongLog(dir.file("PRAVOLIX_240201_080000.txt"), 120));
    window->btnOpenLogClick();
    ASSERT_TRUE(finished());
    const QString sourceBefore = source();
    const QList<double> valuesBefore = shownValues();
    const QString titleBefore = window->chart()->chart()->title();
    ASSERT_EQ(valuesBefore.size(), 120);

    choose(writeLongLog(dir.file("PRAVOLIX_240301_080000.txt"), 1000000));
    window->btnOpenLogClick();
    control<QPushButton>("btnCancelLoad")->click();
    EXPECT_FALSE(window->loadingLog());
    EXPECT_FALSE(control<QProgressBar>("pbLoading")->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnOpenLog")->isEnabled());
    // Whatever the worker still finds goes nowhere.
    QTest::qWait(1500);
    EXPECT_EQ(source(), sourceBefore);
    EXPECT_EQ(shownValues(), valuesBefore);
    EXPECT_EQ(window->chart()->chart()->title(), titleBefore);
    EXPECT_EQ(window->shownHistory().size(), 120u);
    EXPECT_TRUE(boxes->errors.empty());
}

// A log read from a pipe arrives as slowly as the test writes it: the live
// curve is drawn meanwhile, and the log is shown once it is whole.
TEST_F(TrendLogLoading, TheLiveCurveGoesOnWhileALogIsRead) {
    const std::string pipe = dir.file("PRAVOLIX_240201_080000.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    choose(pipe);
    feed(700);
    window->redraw();
    window->btnOpenLogClick();
    // Opened for writing once the worker has opened it for reading.
    const int writer = ::open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // Closed whatever happens, so the worker never waits for it past the test.
    std::unique_ptr<const int, void (*)(const int*)> closer(&writer,
                                                            [](const int* fd) { ::close(*fd); });
    const std::string head = kFormat.header("1.0.2.7", "PV000003") + records(0, 50);
    ASSERT_EQ(::write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));

    feed(650);
    feed(600);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return shownValues() == QList<double>{700, 650, 600};
    })) << "readings taken while the log is read are drawn";
    EXPECT_TRUE(window->loadingLog());
    EXPECT_EQ(control<QProgressBar>("pbLoading")->maximum(), 0) << "a pipe's size is not known";
    EXPECT_EQ(source(), "This run: 3 readings");

    const std::string tail = records(50, 70);
    ASSERT_EQ(::write(writer, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    closer.reset();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    EXPECT_EQ(source(), "PRAVOLIX_240201_080000.txt: 120 readings");
    EXPECT_EQ(window->liveHistory().size(), 3u);
}

// A log on a source that never answers: a FIFO nobody writes to (the open
// itself waits), or one whose writer holds it and says nothing (the read
// waits). Cancel leaves the stuck worker behind: another log opens at once,
// and the window's end lets the worker go instead of waiting for it. When
// the source answers at last, what the worker finds goes nowhere.
struct SilentSource {
    const char* name;
    bool writerHolds;
};

class TrendSilentSource : public TrendLogLoading,
                          public ::testing::WithParamInterface<SilentSource> {};

TEST_P(TrendSilentSource, CancelLeavesTheWorkerAndTheEndLetsItGo) {
    const std::string pipe = dir.file("PRAVOLIX_240201_080000.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int writer = -1;
    if (GetParam().writerHolds) {
        writer = ::open(pipe.c_str(), O_RDWR);  // a writer that needs no reader yet
        ASSERT_GE(writer, 0);
    }
    choose(pipe);
    window->btnOpenLogClick();
    QTest::qWait(300);
    ASSERT_TRUE(window->loadingLog());
    control<QPushButton>("btnCancelLoad")->click();
    EXPECT_FALSE(window->loadingLog());

    choose(writeLongLog(dir.file("PRAVOLIX_240301_080000.txt"), 120));
    window->btnOpenLogClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->loadingLog(); }, 5000))
        << "the next log waited for the stuck one";
    EXPECT_EQ(source(), "PRAVOLIX_240301_080000.txt: 120 readings");

    QElapsedTimer ending;
    ending.start();
    window.reset();
    EXPECT_LT(ending.elapsed(), 1500) << "the end waited for the stuck worker";
    EXPECT_TRUE(ProgramEnd::anyLetGo());

    // The source answers at last: an empty end of file.
    if (writer < 0) writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    QTest::qWait(300);
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors[0];
}

INSTANTIATE_TEST_SUITE_P(, TrendSilentSource,
                         ::testing::Values(SilentSource{"NoWriter", false},
                                           SilentSource{"SilentWriter", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each stretch between gaps is a series; a later view with fewer stretches
// leaves none of them behind empty.
TEST_F(TrendLogLoading, ALogWithManyGapsLeavesNoEmptySeriesBehind) {
    const auto readingSeries = [&] {
        int all = 0;
        for (const QAbstractSeries* series : window->chart()->chart()->series())
            all += series->name() == QLatin1String("Reading");
        return all;
    };
    choose(writeLongLog(dir.file("PRAVOLIX_240201_080000.txt"), 3000, 30));
    window->btnOpenLogClick();
    ASSERT_TRUE(finished());
    EXPECT_EQ(readingStretches(window->chart()->chart()).size(), 100);
    EXPECT_EQ(readingSeries(), 100);

    choose(writeLongLog(dir.file("PRAVOLIX_240301_080000.txt"), 3000, 1000));
    window->btnOpenLogClick();
    ASSERT_TRUE(finished());
    EXPECT_EQ(readingStretches(window->chart()->chart()).size(), 3);
    EXPECT_EQ(readingSeries(), 3) << "the other 97 are released";

    control<QPushButton>("btnLive")->click();
    EXPECT_EQ(readingSeries(), 1) << "an empty run keeps the one for its legend entry";
}

}  // namespace
}  // namespace pravolix::test
