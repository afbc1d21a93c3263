/*
 * Keeps readings in time order in blocks of fixed size, each position stored as a 32-bit offset
 * from its block's start. firsts_ holds the index of each block's first reading, so both an index
 * and a position are found by binary search over the blocks. Readings are only appended, and size_
 * tells how far the last block is filled.
 */
#include "ReadingHistory.h"

#include <algorithm>
#include <limits>

namespace pravolix {

// Gives the block the next reading goes into. A new one is begun when the last is full, or when
// the position lies more than 4294967295 past its start and the offset would no longer fit 32
// bits.
ReadingHistory::Block& ReadingHistory::blockFor(std::int64_t position) {
    if (!blocks_.empty()) {
        Block& block = *blocks_.back();
        const std::size_t used = size_ - firsts_.back();
        if (used < kBlockSize &&
            position - block.start <= std::numeric_limits<std::uint32_t>::max())
            return block;
    }
    if (blocks_.empty()) {
        // Room for 8 million readings (9 days at Interval 100) before the index grows.
        blocks_.reserve(128);
        firsts_.reserve(128);
    }
    // Left uninitialised: only the slots below size_ are ever read.
    blocks_.push_back(std::unique_ptr<Block>(new Block));
    // size_ is raised only after the reading is stored, so here it is the index that reading will
    // get.
    firsts_.push_back(size_);
    blocks_.back()->start = position;
    return *blocks_.back();
}

void ReadingHistory::append(std::int64_t position, int value, ReadingState state, bool gapBefore) {
    // Positions must not fall, since lowerBound() searches them as sorted and the offsets are
    // unsigned. A reading earlier than the last one takes the last one's position.
    if (size_ > 0 && position < last_) position = last_;
    Block& block = blockFor(position);
    const std::size_t slot = size_ - firsts_.back();
    block.offsets[slot] = static_cast<std::uint32_t>(position - block.start);
    block.values[slot] = static_cast<std::int16_t>(value);
    // State and gap mark share one byte, so no state may use kGapBit.
    block.states[slot] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(state) | (gapBefore ? kGapBit : 0));
    last_ = position;
    ++size_;
}

void ReadingHistory::clear() {
    blocks_.clear();
    firsts_.clear();
    size_ = 0;
    last_ = 0;
}

// upper_bound finds the first block that begins after `index`, and the one before it holds it:
// with firsts_ 0, 100, 250, index 100 stops at 250 and gives block 1. At least one block must
// exist.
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

// The index of the first reading at or after `position`, or size_ when all are earlier. Equal
// positions may run across blocks, so the block is chosen by a start strictly before `position`;
// otherwise the earlier equals would be passed over.
std::size_t ReadingHistory::lowerBound(std::int64_t position) const {
    if (blocks_.empty()) return 0;
    // The last block starting before `position`, then a search inside it.
    const auto after = std::lower_bound(blocks_.begin(), blocks_.end(), position,
                                        [](const std::unique_ptr<Block>& block,
                                           std::int64_t wanted) { return block->start < wanted; });
    if (after == blocks_.begin()) return 0;
    const std::size_t b = static_cast<std::size_t>(after - blocks_.begin()) - 1;
    const Block& block = *blocks_[b];
    // A block's count ends where the next one begins; for the last block size_ ends it, and the
    // slots beyond are uninitialised and must not be searched.
    const std::size_t count = (b + 1 < firsts_.size() ? firsts_[b + 1] : size_) - firsts_[b];
    const std::int64_t offset = position - block.start;
    const auto begin = block.offsets.begin();
    // A larger offset would wrap in the cast. All readings of the block are then earlier, and its
    // end is also the first index of the next block.
    const auto found = offset > std::numeric_limits<std::uint32_t>::max()
                           ? begin + static_cast<std::ptrdiff_t>(count)
                           : std::lower_bound(begin, begin + static_cast<std::ptrdiff_t>(count),
                                              static_cast<std::uint32_t>(offset));
    return firsts_[b] + static_cast<std::size_t>(found - begin);
}

// Counts a block in full even when partly filled, and the index by its reserved room.
std::size_t ReadingHistory::bytesHeld() const {
    return sizeof(*this) + blocks_.capacity() * sizeof(blocks_[0]) +
           firsts_.capacity() * sizeof(firsts_[0]) + blocks_.size() * sizeof(Block);
}

}  // namespace pravolix
