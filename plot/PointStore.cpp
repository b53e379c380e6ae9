#include "plot/PointStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::plot {

PointStore::PointStore() = default;
PointStore::~PointStore() = default;

bool PointStore::Append(double t, double y) {
    if (!std::isfinite(t) || !std::isfinite(y))
        return false;
    if (size_ > 0 && t < back().t)
        return false;
    if (size_ >= std::numeric_limits<std::uint32_t>::max())
        return false;  // the summaries index points with 32 bits
    if (size_ / kBlock == blocks_.size())
        blocks_.push_back(std::make_unique<Block>());
    (*blocks_[size_ / kBlock])[size_ % kBlock] = Point{t, y};
    ++size_;

    // Each completed group of kFan elements gets its node, which may complete a group above.
    std::size_t below = size_;  // elements of the level below the one being completed
    for (std::size_t level = 0; below % kFan == 0; ++level) {
        Summary s;
        for (std::size_t i = below - kFan; i < below; ++i)
            AddToSummary(s, level, i);
        if (levels_.size() == level)
            levels_.emplace_back();
        levels_[level].push_back(Node{s.min, s.max, s.sum, static_cast<std::uint32_t>(s.minIndex),
                                      static_cast<std::uint32_t>(s.maxIndex)});
        below = levels_[level].size();
    }
    return true;
}

void PointStore::Clear() {
    blocks_.clear();
    levels_.clear();
    size_ = 0;
    ++generation_;
}

std::size_t PointStore::Bisect(std::size_t lo, std::size_t hi, double t, bool atT) const {
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        const double at = (*this)[mid].t;
        if (at < t || (!atT && at == t))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t PointStore::LowerBound(double t) const {
    return Bisect(0, size_, t, true);
}

std::size_t PointStore::LowerBoundFrom(double t, std::size_t from, std::size_t to) const {
    to = std::min(to, size_);
    if (from >= to || (*this)[from].t >= t)
        return std::min(from, to);
    // (*this)[lo].t < t throughout; double the step until a point at or after t is passed.
    std::size_t lo = from, step = 1, hi = to;
    while (lo + step < to) {
        if ((*this)[lo + step].t >= t) {
            hi = lo + step;
            break;
        }
        lo += step;
        step *= 2;
    }
    return Bisect(lo + 1, hi, t, true);
}

std::size_t PointStore::UpperBound(double t) const {
    return Bisect(0, size_, t, false);
}

IndexRange PointStore::Between(double t0, double t1) const {
    if (!(t0 <= t1))
        return {};
    return {LowerBound(t0), UpperBound(t1)};
}

void PointStore::Merge(Summary& s, const Summary& part) {
    if (s.count == 0) {
        s = part;
        return;
    }
    if (part.min < s.min || (part.min == s.min && part.minIndex < s.minIndex)) {
        s.min = part.min;
        s.minIndex = part.minIndex;
    }
    if (part.max > s.max || (part.max == s.max && part.maxIndex < s.maxIndex)) {
        s.max = part.max;
        s.maxIndex = part.maxIndex;
    }
    s.count += part.count;
    s.sum += part.sum;
}

// Level 0 is the points themselves, level n the nodes of levels_[n - 1].
void PointStore::AddToSummary(Summary& s, std::size_t level, std::size_t i) const {
    if (level == 0) {
        const double y = (*this)[i].y;
        Merge(s, Summary{1, i, i, y, y, y});
        return;
    }
    std::size_t count = 1;
    for (std::size_t l = 0; l < level; ++l)
        count *= kFan;
    const Node& n = levels_[level - 1][i];
    Merge(s, Summary{count, n.minIndex, n.maxIndex, n.min, n.max, n.sum});
}

Summary PointStore::Summarize(IndexRange range) const {
    Summary s;
    std::size_t lo = range.begin, hi = range.end < size_ ? range.end : size_;
    // Take the ragged ends at each level one by one and the whole groups between them from the
    // level above: at most 2 * (kFan - 1) elements a level.
    for (std::size_t level = 0; lo < hi; ++level) {
        const std::size_t up = (lo + kFan - 1) / kFan * kFan, down = hi / kFan * kFan;
        if (up >= down) {
            for (std::size_t i = lo; i < hi; ++i)
                AddToSummary(s, level, i);
            break;
        }
        for (std::size_t i = lo; i < up; ++i)
            AddToSummary(s, level, i);
        for (std::size_t i = down; i < hi; ++i)
            AddToSummary(s, level, i);
        lo = up / kFan;
        hi = down / kFan;
    }
    return s;
}

std::size_t PointStore::MemoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) + blocks_.size() * sizeof(Block);
    for (const auto& level : levels_)
        bytes += level.capacity() * sizeof(Node);
    return bytes;
}

}  // namespace tessaro::plot
