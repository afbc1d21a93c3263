#include "LogGaps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pravolix {
namespace {

constexpr std::size_t kPiece = 65536;

// Calls visit(index, step) for each reading after the first.
template <typename Visit>
void forEachStep(const ReadingHistory& history, Visit&& visit) {
    std::int64_t previous = 0;
    history.forEach(0, history.size(), [&](std::size_t i, const ReadingHistory::Entry& entry) {
        if (i > 0) visit(i, static_cast<std::uint64_t>(entry.position - previous));
        previous = entry.position;
    });
}

// The step at `rank` in sorted order, picked 16 bits at a time from the top,
// so nothing the size of the log is held. Steps never go back.
std::uint64_t stepAtRank(const ReadingHistory& history, std::size_t rank) {
    // Most logs: the step wanted is below 65.536 s, one pass finds it. The
    // counts grow only as far as the longest such step.
    std::vector<std::size_t> counts;
    forEachStep(history, [&](std::size_t, std::uint64_t step) {
        if (step >= kPiece) return;
        if (step >= counts.size()) counts.resize(step + 1);
        ++counts[step];
    });
    std::size_t below = rank;
    for (std::size_t step = 0; step < counts.size(); ++step) {
        if (below < counts[step]) return step;
        below -= counts[step];
    }
    counts.assign(kPiece, 0);
    std::uint64_t prefix = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        std::fill(counts.begin(), counts.end(), 0);
        forEachStep(history, [&](std::size_t, std::uint64_t step) {
            if (shift == 48 || step >> (shift + 16) == prefix) ++counts[(step >> shift) & 0xffff];
        });
        std::size_t digit = 0;
        while (rank >= counts[digit]) rank -= counts[digit++];
        prefix = prefix << 16 | digit;
    }
    return prefix;
}

}  // namespace

std::uint64_t medianLogStep(const ReadingHistory& history) {
    return history.size() < 2 ? 0 : stepAtRank(history, (history.size() - 1) / 2);
}

bool isLogGap(std::uint64_t step, std::uint64_t medianStep) {
    return step > 3 * std::max<std::uint64_t>(medianStep, 1);
}

void flagLogGaps(ReadingHistory& history) {
    const std::size_t size = history.size();
    if (size < 3) {
        for (std::size_t i = 0; i < size; ++i) history.setGapBefore(i, false);
        return;
    }
    const std::uint64_t median = medianLogStep(history);
    // The history cannot change while it is visited: gaps are set a piece at a time.
    std::vector<std::size_t> gaps;
    for (std::size_t first = 0; first < size; first += kPiece) {
        gaps.clear();
        std::int64_t previous = first > 0 ? history.at(first - 1).position : 0;
        history.forEach(
            first, first + kPiece, [&](std::size_t i, const ReadingHistory::Entry& entry) {
                if (i > 0 && isLogGap(static_cast<std::uint64_t>(entry.position - previous), median))
                    gaps.push_back(i);
                previous = entry.position;
            });
        for (const std::size_t i : gaps) history.setGapBefore(i, true);
    }
}

}  // namespace pravolix
