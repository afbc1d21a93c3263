#include "ReadingHistory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pravolix {

namespace {

// A history that has filled a block is a long one (a log read back): its
// next blocks are made resident at once, in one call, rather than page by
// page as they are written, each page a fault (costly in a virtual machine).
void populate(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
    // Advice only: where the kernel cannot, the pages come as they are written.
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

void ReadingHistory::appendInNewBlock(std::int64_t position, int value, ReadingState state,
                                      bool gapBefore) {
    if (blocks_.empty()) {
        // Room for 8 million readings (9 days at Interval 100) before the index grows.
        blocks_.reserve(128);
        firsts_.reserve(128);
    }
    // Left uninitialised: only the slots below size_ are ever read.
    blocks_.push_back(std::unique_ptr<Block>(new Block));
    if (blocks_.size() > 1) populate(blocks_.back().get(), sizeof(Block));
    firsts_.push_back(size_);
    blocks_.back()->start = position;
    append(position, value, state, gapBefore);
}

ReadingHistory::Block& ReadingHistory::blockAt(std::size_t index, std::size_t& slot) {
    const std::size_t b = blockOf(index);
    slot = index - firsts_[b];
    return *blocks_[b];
}

void ReadingHistory::spreadLast(std::size_t count, std::int64_t second) {
    if (count < 2 || count > size_) return;
    const std::size_t first = size_ - count;
    std::int64_t previous = 0;
    // Most often all of them lie in the last block: it is looked up once.
    std::size_t b = blockOf(first);
    for (std::size_t i = first; i < size_; ++i) {
        while (b + 1 < firsts_.size() && i >= firsts_[b + 1]) ++b;
        Block& block = *blocks_[b];
        const std::size_t slot = i - firsts_[b];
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
    block.states[slot] = flagsOf(static_cast<ReadingState>(block.states[slot] & kStateBits), gap);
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
