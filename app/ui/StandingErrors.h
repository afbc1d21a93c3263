#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace pravolix {

// The errors that have a box waiting or standing, one per text: a failure
// that repeats while its box stands is counted instead of boxed again.
class StandingErrors {
public:
    // True when `message` needs a box of its own; otherwise it is counted
    // against the box with the same text.
    bool add(const QString& message, const QDateTime& at);
    bool waiting() const;
    // The next waiting message, which from now on stands.
    std::optional<QString> takeNextWaiting();
    // Its box was closed: the same failure gets a new box.
    void closed(const QString& message);

    // "Failed 37 times, last at 10:14:07: <message>" for the failure counted
    // last while its box stands; empty while no failure has repeated.
    QString countText() const;

private:
    struct Entry {
        QString message;
        int count = 1;
        QDateTime last;
        bool standing = false;
    };
    std::vector<Entry> entries_;  // oldest first
    std::optional<QString> lastRepeated_;
};

}  // namespace pravolix
