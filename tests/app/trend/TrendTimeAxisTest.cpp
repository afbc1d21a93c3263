// The Trend's time axis as drawn: at every span from a minute to a year,
// at two widths, every label is shown whole, none overlaps another, and the
// axis begins and ends at the data, rounded to its step.
#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "RecordingBoxes.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix::test {
namespace {

struct SpanCase {
    const char* name;
    qint64 seconds;
    int width;
    QString labelShape;  // what every label looks like
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class TimeAxisLabels : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TimeAxisLabels, FitWholeWithoutOverlapFromTheDataToTheData) {
    const SpanCase& c = GetParam();
    TempDir dir;
    SettingsStore store(dir.file("Pravolix.INI"));
    TrendWindow window(store, std::make_shared<RecordingBoxes>());
    window.resize(c.width, 460);
    window.show();
    QChart* chart = window.chart()->chart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 100; }));
    // A reading every step of the span, at an odd time of day.
    const QDateTime first(QDate(2024, 1, 31), QTime(14, 25, 7));
    for (int i = 0; i <= 200; ++i)
        window.addReading({500, "500", first.addSecs(c.seconds * i / 200), ReadingState::VacuumOk},
                          false);
    window.redraw();
    QCoreApplication::processEvents();

    auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    const QStringList labels = axis->categoriesLabels();
    ASSERT_GE(labels.size(), 3) << "ticks enough to read the time by";
    const QRegularExpression shape(QLatin1Char('^') + c.labelShape + QLatin1Char('$'));
    for (const QString& label : labels)
        EXPECT_TRUE(shape.match(label).hasMatch()) << label.toStdString();

    // The axis from the tick at or before the first reading to the tick at
    // or after the last: no more than one step either side.
    const double step = axis->endValue(labels[1]) - axis->endValue(labels[0]);
    const qint64 from = first.toMSecsSinceEpoch();
    const qint64 to = first.addSecs(c.seconds).toMSecsSinceEpoch();
    EXPECT_EQ(axis->min(), axis->endValue(labels.front()));
    EXPECT_EQ(axis->max(), axis->endValue(labels.back()));
    EXPECT_LE(axis->min(), from);
    EXPECT_GT(axis->min() + step * 1.2, from);
    EXPECT_GE(axis->max(), to);
    EXPECT_LT(axis->max() - step * 1.2, to);

    // Each label drawn once, whole, inside the view, clear of its neighbours.
    QList<QRectF> drawn;
    for (const QString& label : labels) {
        const QGraphicsTextItem* found = nullptr;
        for (const QGraphicsItem* item : window.chart()->scene()->items())
            if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
                if (text->isVisible() && text->toPlainText() == label) found = text;
        ASSERT_NE(found, nullptr) << label.toStdString() << " shown whole at " << c.width << " px";
        const QRectF place = found->sceneBoundingRect();
        EXPECT_TRUE(window.chart()->sceneRect().contains(place)) << label.toStdString();
        drawn.append(place);
    }
    std::sort(drawn.begin(), drawn.end(),
              [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    for (qsizetype i = 1; i < drawn.size(); ++i)
        EXPECT_LT(drawn[i - 1].right(), drawn[i].left()) << "labels " << i - 1 << " and " << i;
}

const QString kSeconds = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
const QString kMinutes = QStringLiteral("\\d\\d:\\d\\d");
const QString kDayAndHour = QStringLiteral("\\d\\d\\.\\d\\d\\. \\d\\d:\\d\\d");
const QString kDay = QStringLiteral("\\d\\d\\.\\d\\d\\.");
const QString kMonth = QStringLiteral("[A-Z][a-z][a-z] \\d\\d\\d\\d");

INSTANTIATE_TEST_SUITE_P(Spans, TimeAxisLabels,
                         ::testing::Values(SpanCase{"Minute800", 60, 800, kSeconds},
                                           SpanCase{"Minute1200", 60, 1200, kSeconds},
                                           SpanCase{"Hour800", 3600, 800, kMinutes},
                                           SpanCase{"Hour1200", 3600, 1200, kMinutes},
                                           SpanCase{"Day800", 86400, 800, kDayAndHour},
                                           SpanCase{"Day1200", 86400, 1200, kDayAndHour},
                                           SpanCase{"Month800", 31 * 86400, 800, kDay},
                                           SpanCase{"Month1200", 31 * 86400, 1200, kDay},
                                           SpanCase{"Year800", 366 * 86400, 800, kMonth},
                                           SpanCase{"Year1200", 366 * 86400, 1200, kMonth}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::test
