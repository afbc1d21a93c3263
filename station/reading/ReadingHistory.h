#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ReadingState.h"
#include "TakenReading.h"

namespace pravolix {

// Every reading of a run, 7 bytes each: a millisecond offset from its block's
// start, the value, and the state with a flag for a gap before the reading. Blocks of 65,536
// readings are allocated one at a time, so an append allocates only when a block fills and the
// store never copies what it holds. Positions are milliseconds since the epoch, or reading numbers
// for a log without time stamps.
class ReadingHistory {
public:
    static constexpr std::size_t kBlockSize = 65536;

    struct Entry {
        std::int64_t position = 0;
        std::int16_t value = 0;
        ReadingState state = ReadingState::VacuumOk;
        // Nothing was read for a while before this reading (a new run, a
        // silent or lost monitor): the line breaks here.
        bool gapBefore = false;
    };

    explicit ReadingHistory(bool timed = true) : timed_(timed) {}

    // A position before the last one is stored as the last one, so the
    // history stays in order when the clock is set back. Inline: a long
    // log's read appends millions, and most land in the block begun.
    void append(std::int64_t position, int value, ReadingState state, bool gapBefore = false) {
        if (size_ > 0 && position < last_) position = last_;
        if (!blocks_.empty()) {
            Block& block = *blocks_.back();
            const std::size_t slot = size_ - firsts_.back();
            if (slot < kBlockSize && position - block.start <= kLastOffset) {
                block.offsets[slot] = static_cast<std::uint32_t>(position - block.start);
                block.values[slot] = static_cast<std::int16_t>(value);
                block.states[slot] = flagsOf(state, gapBefore);
                last_ = position;
                ++size_;
                return;
            }
        }
        appendInNewBlock(position, value, state, gapBefore);
    }
    // A reading of this run, at its time.
    void append(const TakenReading& reading, bool gapBefore = false) {
        append(reading.time.toMSecsSinceEpoch(), reading.value, reading.state, gapBefore);
    }
    void clear();
    // The last `count` readings, appended at one position, spread evenly over
    // the second from `second`: the k-th at second + k * 1000 / count, none
    // before the reading ahead of it. A log's times are whole seconds.
    void spreadLast(std::size_t count, std::int64_t second);
    void setGapBefore(std::size_t index, bool gap);

    bool timed() const { return timed_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Entry at(std::size_t index) const;

    // Calls visit(index, entry) for each reading from `first` up to, not
    // including, `last`, block by block.
    template <typename Visit>
    void forEach(std::size_t first, std::size_t last, Visit&& visit) const;

    // First index whose position is not below `position`.
    std::size_t lowerBound(std::int64_t position) const;

    // Bytes held, for the benchmark.
    std::size_t bytesHeld() const;

private:
    // The state byte keeps the gap flag in its top bit.
    static constexpr std::uint8_t kGapBit = 0x80;
    static constexpr std::uint8_t kStateBits = 0x7f;

    struct Block {
        std::int64_t start = 0;
        std::array<std::uint32_t, kBlockSize> offsets;
        std::array<std::int16_t, kBlockSize> values;
        std::array<std::uint8_t, kBlockSize> states;
    };

    // The largest offset a block takes, with a second to spare for spreadLast.
    static constexpr std::int64_t kLastOffset = std::int64_t{UINT32_MAX} - 999;

    static std::uint8_t flagsOf(ReadingState state, bool gapBefore) {
        return static_cast<std::uint8_t>(static_cast<std::uint8_t>(state) |
                                         (gapBefore ? kGapBit : 0));
    }
    void appendInNewBlock(std::int64_t position, int value, ReadingState state, bool gapBefore);
    Block& blockAt(std::size_t index, std::size_t& slot);
    std::size_t blockOf(std::size_t index) const;

    bool timed_;
    std::size_t size_ = 0;
    std::int64_t last_ = 0;
    // Blocks hold kBlockSize readings except the last; a block also ends
    // early when an offset would not fit 32 bits (49 days) with a second to
    // spare for spreadLast, so `firsts_` keeps each block's first index.
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::size_t> firsts_;
};

template <typename Visit>
void ReadingHistory::forEach(std::size_t first, std::size_t last, Visit&& visit) const {
    if (last > size_) last = size_;
    if (first >= last) return;
    for (std::size_t b = blockOf(first); first < last; ++b) {
        const Block& block = *blocks_[b];
        const std::size_t blockEnd = b + 1 < firsts_.size() ? firsts_[b + 1] : size_;
        const std::size_t end = last < blockEnd ? last : blockEnd;
        for (std::size_t i = first; i < end; ++i) {
            const std::size_t slot = i - firsts_[b];
            const std::uint8_t flags = block.states[slot];
            visit(i, Entry{block.start + block.offsets[slot], block.values[slot],
                           static_cast<ReadingState>(flags & kStateBits), (flags & kGapBit) != 0});
        }
        first = end;
    }
}

}  // namespace pravolix
