/*
 * Keeps one entry per error text, from the first failure until its box is closed. An entry is
 * added waiting, becomes standing when takeNextWaiting hands it out, and goes with closed; repeats
 * in between only raise its count and time.
 */
#include "StandingErrors.h"

#include <algorithm>

namespace pravolix {

bool StandingErrors::add(const QString& message, const QDateTime& at) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.message == message; });
    if (entry == entries_.end()) {
        entries_.push_back({message, 1, at, false});
        return true;
    }
    ++entry->count;
    entry->last = at;
    lastRepeated_ = message;
    return false;
}

bool StandingErrors::waiting() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return !e.standing; });
}

std::optional<QString> StandingErrors::takeNextWaiting() {
    for (Entry& entry : entries_) {
        if (entry.standing) continue;
        entry.standing = true;
        return entry.message;
    }
    return std::nullopt;
}

void StandingErrors::closed(const QString& message) {
    std::erase_if(entries_, [&](const Entry& e) { return e.message == message; });
    // lastRepeated_ must always name a listed entry, because countText uses the entry it finds
    // without a further check.
    if (lastRepeated_ == message) lastRepeated_.reset();
}

QString StandingErrors::countText() const {
    if (!lastRepeated_) return {};
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.message == *lastRepeated_; });
    // The status bar is one line: tabs and line breaks become spaces there.
    QString message = entry->message;
    for (QChar& c : message)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    // The count includes the first failure, so two repeats give "Failed 3 times". Time and message
    // go into one arg call, so a "%3" inside the message is not taken for a place to fill.
    return QStringLiteral("Failed %1 times, last at %2: %3")
        .arg(entry->count)
        .arg(entry->last.toString(QStringLiteral("hh:mm:ss")), message);
}

}  // namespace pravolix
