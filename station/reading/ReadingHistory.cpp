#include "ReadingHistory.h"

#include <algorithm>
#include <limits>

namespace pravolix {
namespace {

// Room left in a block's offsets for spreadLast to move a reading forward.
constexpr std::int64_t kSpreadRoom = 999;

}  // namespace

ReadingHistory::Block& ReadingHistory::blockFor(std::int64_t position) {
    if (!blocks_.empty()) {
        Block& block = *blocks_.back();
        const std::size_t used = size_ - firsts_.back();
        if (used < kBlockSize &&
            position - block.start <= std::numeric_limits<std::uint32_t>::max() - kSpreadRoom)
            return block;
    }
    if (blocks_.empty()) {
        // Room for 8 million readings (9 days at Interval 100) before the index grows.
        blocks_.reserve(128);
        firsts_.reserve(128);
    }
    // Left uninitialised: only the slots below size_ are ever read.
    blocks_.push_back(std::unique_ptr<Block>(new Block));
    firsts_.push_back(size_);
    blocks_.back()->start = position;
    return *blocks_.back();
}

void ReadingHistory::append(std::int64_t position, int value, ReadingState state, bool gapBefore) {
    if (size_ > 0 && position < last_) position = last_;
    Block& block = blockFor(position);
    const std::size_t slot = size_ - firsts_.back();
    block.offsets[slot] = static_cast<std::uint32_t>(position - block.start);
    block.values[slot] = static_cast<std::int16_t>(value);
    block.states[slot] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(state) | (gapBefore ? kGapBit : 0));
    last_ = position;
    ++size_;
}

ReadingHistory::Block& ReadingHistory::blockAt(std::size_t index, std::size_t& slot) {
    const std::size_t b = blockOf(index);
    slot = index - firsts_[b];
    return *blocks_[b];
}

void ReadingHistory::spreadLast(std::size_t count, std::int64_t second) {
    if (count < 2 || count > size_) return;
    const std::size_t first = size_ - count;
    std::size_t slot = 0;
    std::int64_t previous = 0;
    for (std::size_t i = first; i < size_; ++i) {
        Block& block = blockAt(i, slot);
        const auto step =
            static_cast<std::int64_t>(i - first) * 1000 / static_cast<std::int64_t>(count);
        const std::int64_t position =
            i == first ? block.start + block.offsets[slot] : std::max(second + step, previous);
        block.offsets[slot] = static_cast<std::uint32_t>(position - block.start);
        previous = position;
    }
    last_ = previous;
}

void ReadingHistory::setGapBefore(std::size_t index, bool gap) {
    std::size_t slot = 0;
    Block& block = blockAt(index, slot);
    block.states[slot] =
        static_cast<std::uint8_t>((block.states[slot] & kStateBits) | (gap ? kGapBit : 0));
}

void ReadingHistory::clear() {
    blocks_.clear();
    firsts_.clear();
    size_ = 0;
    last_ = 0;
}

std::size_t ReadingHistory::blockOf(std::size_t index) const {
    return static_cast<std::size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), index) -
                                    firsts_.begin()) -
           1;
}

ReadingHistory::Entry ReadingHistory::at(std::size_t index) const {
    Entry entry;
    forEach(index, index + 1, [&](std::size_t, const Entry& found) { entry = found; });
    return entry;
}

std::size_t ReadingHistory::lowerBound(std::int64_t position) const {
    if (blocks_.empty()) return 0;
    // The last block starting before `position`, then a search inside it.
    const auto after = std::lower_bound(blocks_.begin(), blocks_.end(), position,
                                        [](const std::unique_ptr<Block>& block,
                                           std::int64_t wanted) { return block->start < wanted; });
    if (after == blocks_.begin()) return 0;
    const std::size_t b = static_cast<std::size_t>(after - blocks_.begin()) - 1;
    const Block& block = *blocks_[b];
    const std::size_t count = (b + 1 < firsts_.size() ? firsts_[b + 1] : size_) - firsts_[b];
    const std::int64_t offset = position - block.start;
    const auto begin = block.offsets.begin();
    const auto found = offset > std::numeric_limits<std::uint32_t>::max()
                           ? begin + static_cast<std::ptrdiff_t>(count)
                           : std::lower_bound(begin, begin + static_cast<std::ptrdiff_t>(count),
                                              static_cast<std::uint32_t>(offset));
    return firsts_[b] + static_cast<std::size_t>(found - begin);
}

std::size_t ReadingHistory::bytesHeld() const {
    return sizeof(*this) + blocks_.capacity() * sizeof(blocks_[0]) +
           firsts_.capacity() * sizeof(firsts_[0]) + blocks_.size() * sizeof(Block);
}

}  // namespace pravolix
