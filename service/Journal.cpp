/*
 * Writes priority-marked lines to stderr and thins out failures that repeat. Counts are kept per
 * kind under a lock; failed() raises one and over() takes out those of a prefix, and both write
 * their lines after the lock is released, so a slow stderr does not hold up other threads'
 * counting.
 */
#include "Journal.h"

#include <unistd.h>

namespace pravolix::service {
namespace {

// True for powers of ten: 100 is cut to 10, then 1, while 20 ends at 2. The count must not be 0,
// which would loop forever; failed() raises it first.
bool countWorthALine(std::uint64_t count) {
    while (count % 10 == 0) count /= 10;
    return count == 1;
}

}  // namespace

void journal(Priority priority, const QString& text) {
    QByteArray line = "<" + QByteArray::number(static_cast<int>(priority)) + ">";
    // A line break inside would start a new journal entry without a priority.
    line += text.toUtf8().replace('\n', ' ').replace('\r', ' ') + '\n';
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, static_cast<size_t>(left));
        if (written <= 0) return;
        data += written;
        left -= written;
    }
}

void RepeatedFailures::failed(const std::string& kind, const QString& text) {
    std::uint64_t count = 0;
    {
        std::lock_guard guard(lock_);
        count = ++counts_[kind];
    }
    if (!countWorthALine(count)) return;
    journal(priority_, QStringLiteral("%1 (%2 %3)")
                           .arg(text)
                           .arg(count)
                           .arg(count == 1 ? QStringLiteral("time") : QStringLiteral("times")));
}

void RepeatedFailures::over(const std::string& prefix, const QString& what) {
    std::map<std::string, std::uint64_t> ended;
    {
        std::lock_guard guard(lock_);
        // The map is sorted, so the kinds with this prefix stand together from lower_bound() on.
        // it++ steps on before extract() takes the node out, which keeps the iterator valid.
        for (auto it = counts_.lower_bound(prefix);
             it != counts_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
            ended.insert(counts_.extract(it++));
    }
    for (const auto& [kind, count] : ended)
        journal(Priority::Notice,
                QStringLiteral("%1 again, after %2 failures").arg(what).arg(count));
}

std::uint64_t RepeatedFailures::count(const std::string& kind) const {
    std::lock_guard guard(lock_);
    const auto found = counts_.find(kind);
    return found == counts_.end() ? 0 : found->second;
}

}  // namespace pravolix::service
