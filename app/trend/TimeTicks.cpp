#include "TimeTicks.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace pravolix {
namespace {

enum class Unit { Second, Minute, Hour, Day, Week, Month };

struct Step {
    Unit unit;
    int count;
    std::int64_t roughMs;
};

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteMs = 60 * kSecondMs;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::int64_t kDayMs = 24 * kHourMs;

constexpr std::array kSteps{
    Step{Unit::Second, 1, kSecondMs},       Step{Unit::Second, 2, 2 * kSecondMs},
    Step{Unit::Second, 5, 5 * kSecondMs},   Step{Unit::Second, 10, 10 * kSecondMs},
    Step{Unit::Second, 15, 15 * kSecondMs}, Step{Unit::Second, 30, 30 * kSecondMs},
    Step{Unit::Minute, 1, kMinuteMs},       Step{Unit::Minute, 2, 2 * kMinuteMs},
    Step{Unit::Minute, 5, 5 * kMinuteMs},   Step{Unit::Minute, 10, 10 * kMinuteMs},
    Step{Unit::Minute, 15, 15 * kMinuteMs}, Step{Unit::Minute, 30, 30 * kMinuteMs},
    Step{Unit::Hour, 1, kHourMs},           Step{Unit::Hour, 2, 2 * kHourMs},
    Step{Unit::Hour, 3, 3 * kHourMs},       Step{Unit::Hour, 6, 6 * kHourMs},
    Step{Unit::Hour, 12, 12 * kHourMs},     Step{Unit::Day, 1, kDayMs},
    Step{Unit::Day, 2, 2 * kDayMs},         Step{Unit::Week, 1, 7 * kDayMs},
    Step{Unit::Week, 2, 14 * kDayMs},       Step{Unit::Month, 1, 30 * kDayMs},
    Step{Unit::Month, 2, 61 * kDayMs},      Step{Unit::Month, 3, 91 * kDayMs},
    Step{Unit::Month, 6, 182 * kDayMs},     Step{Unit::Month, 12, 365 * kDayMs},
    Step{Unit::Month, 24, 730 * kDayMs},    Step{Unit::Month, 60, 1826 * kDayMs},
    Step{Unit::Month, 120, 3652 * kDayMs}};

// The narrowest a label can be; no step is tried that would give more labels
// than this leaves room for.
constexpr double kNarrowestLabel = 24;

QDateTime local(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

std::int64_t floorTo(std::int64_t value, std::int64_t step) {
    const std::int64_t quotient = value / step;
    return (value % step < 0 ? quotient - 1 : quotient) * step;
}

// The first tick of `step` at or before `first`, in local time.
QDateTime firstTick(std::int64_t first, const Step& step) {
    const QDateTime at = local(first);
    const QDate date = at.date();
    switch (step.unit) {
        case Unit::Second:
        case Unit::Minute: {
            // Local time's offset keeps minutes round where a zone is off by a half hour.
            const std::int64_t offset = at.offsetFromUtc() * kSecondMs;
            return local(floorTo(first + offset, step.roughMs) - offset);
        }
        case Unit::Hour:
            return QDateTime(date, QTime(at.time().hour() / step.count * step.count, 0));
        // Steps of several days, weeks or months start at the first reading's
        // own, so the axis begins at most one of them before it.
        case Unit::Day:
            return QDateTime(date, QTime(0, 0));
        case Unit::Week:
            return QDateTime(date.addDays(1 - date.dayOfWeek()), QTime(0, 0));
        case Unit::Month:
            return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0));
    }
    return at;
}

QDateTime nextTick(const QDateTime& tick, const Step& step) {
    switch (step.unit) {
        case Unit::Second:
        case Unit::Minute:
            return local(tick.toMSecsSinceEpoch() + step.roughMs);
        case Unit::Hour: {
            // On the local hour, so a clock change does not shift the ticks.
            const int hour = tick.time().hour() + step.count;
            return hour >= 24 ? QDateTime(tick.date().addDays(1), QTime(hour - 24, 0))
                              : QDateTime(tick.date(), QTime(hour, 0));
        }
        case Unit::Day:
            return QDateTime(tick.date().addDays(step.count), QTime(0, 0));
        case Unit::Week:
            return QDateTime(tick.date().addDays(7 * step.count), QTime(0, 0));
        case Unit::Month:
            return QDateTime(tick.date().addMonths(step.count), QTime(0, 0));
    }
    return tick;
}

QString formatOf(const Step& step, std::int64_t from, std::int64_t to) {
    switch (step.unit) {
        case Unit::Second:
            return QStringLiteral("HH:mm:ss");
        case Unit::Minute:
        case Unit::Hour:
            return to - from > kDayMs ? QStringLiteral("dd.MM. HH:mm") : QStringLiteral("HH:mm");
        case Unit::Day:
        case Unit::Week:
            return QStringLiteral("dd.MM.");
        case Unit::Month:
            return QStringLiteral("MMM yyyy");
    }
    return {};
}

TimeTicks ticksOf(std::int64_t first, std::int64_t last, const Step& step) {
    TimeTicks result;
    QDateTime tick = firstTick(first, step);
    for (;;) {
        const std::int64_t at = tick.toMSecsSinceEpoch();
        // A local hour the clock skips gives no tick of its own.
        if (tick.isValid() && (result.ticks.empty() || at > result.ticks.back()))
            result.ticks.push_back(at);
        if (!result.ticks.empty() && result.ticks.back() >= last && result.ticks.size() > 1) break;
        tick = nextTick(tick, step);
    }
    const QString format = formatOf(step, result.from(), result.to());
    // The program's own English month names, whatever the desktop's language.
    const QLocale english = QLocale::c();
    for (const std::int64_t at : result.ticks)
        result.labels.push_back(english.toString(local(at), format));
    return result;
}

}  // namespace

TimeTicks timeTicks(std::int64_t first, std::int64_t last, double width,
                    const std::function<double(const QString&)>& textWidth) {
    last = std::max(last, first + 1);
    const double mostLabels = std::max(2.0, width / kNarrowestLabel);
    TimeTicks ticks;
    for (const Step& step : kSteps) {
        if (static_cast<double>(last - first) / static_cast<double>(step.roughMs) + 2 > mostLabels)
            continue;
        ticks = ticksOf(first, last, step);
        // Qt Charts cuts a label wider than the axis over one more than the
        // number of its labels (less its padding).
        const double share = width / static_cast<double>(ticks.ticks.size() + 1);
        const bool fits = std::all_of(ticks.labels.begin(), ticks.labels.end(), [&](auto& label) {
            return textWidth(label) + kTimeLabelSpacing <= share;
        });
        if (fits) return ticks;
    }
    // Centuries: the longest step, whatever its labels.
    return ticks.ticks.empty() ? ticksOf(first, last, kSteps.back()) : ticks;
}

}  // namespace pravolix
