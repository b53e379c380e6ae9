// The points of a live graph: readings (t in seconds, y a value), appended in time order, kept
// in fixed blocks so that appending never moves what is stored, with a summary tree over them
// that answers the minimum, maximum and sum of any index range in O(log n).
//
// Memory: 16 bytes a point and about 2 bytes of summaries; 864,000 points (24 h at 10 readings
// a second) take about 16 MB. Not thread-safe: one thread appends and queries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::plot {

struct Point {
    double t;
    double y;
    friend bool operator==(const Point&, const Point&) = default;
};

// Index range [begin, end) of the stored points.
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end > begin ? end - begin : 0; }
    bool empty() const { return end <= begin; }
};

// The minimum, maximum and sum of the values of an index range, and where the minimum and
// maximum are. For an empty range count is 0 and the rest is meaningless. Ties go to the earlier
// point.
struct Summary {
    std::size_t count = 0;
    std::size_t minIndex = 0;
    std::size_t maxIndex = 0;
    double min = 0;
    double max = 0;
    double sum = 0;
};

class PointStore {
  public:
    PointStore();
    ~PointStore();
    PointStore(const PointStore&) = delete;
    PointStore& operator=(const PointStore&) = delete;

    // Appends a point. Refused (false, nothing stored) when t or y is not finite, or when t is
    // earlier than the last point's t: the times of a graph never go back. Equal times are
    // kept, in the order they came.
    bool Append(double t, double y);
    void Clear();
    // Changes with every Clear: between two equal values the store has only grown.
    std::uint64_t Generation() const { return generation_; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Point& operator[](std::size_t i) const { return blocks_[i / kBlock]->at(i % kBlock); }
    const Point& front() const { return (*this)[0]; }
    const Point& back() const { return (*this)[size_ - 1]; }

    // The first index whose t is >= t (LowerBound) or > t (UpperBound); size() when none is.
    std::size_t LowerBound(double t) const;
    // The same within [from, to), searched outwards from `from`: cheap when the answer is near.
    std::size_t LowerBoundFrom(double t, std::size_t from, std::size_t to) const;
    std::size_t UpperBound(double t) const;
    // The points with t0 <= t <= t1; empty when t1 < t0 or either bound is NaN.
    IndexRange Between(double t0, double t1) const;

    // Minimum, maximum and sum of the values in the index range, in O(log n).
    Summary Summarize(IndexRange range) const;

    // Bytes held for the points and their summaries.
    std::size_t MemoryBytes() const;

  private:
    // The first index of [lo, hi) whose t is at or after `t` (atT) or after it (!atT).
    std::size_t Bisect(std::size_t lo, std::size_t hi, double t, bool atT) const;
    static constexpr std::size_t kBlock = 4096;  // points in one storage block
    static constexpr std::size_t kFan = 16;      // elements under one summary node
    // The values beside their indices spare a query a look at the points themselves.
    struct Node {
        double min;
        double max;
        double sum;
        std::uint32_t minIndex;
        std::uint32_t maxIndex;
    };
    using Block = std::array<Point, kBlock>;

    void AddToSummary(Summary& s, std::size_t level, std::size_t i) const;
    static void Merge(Summary& s, const Summary& part);

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
    std::uint64_t generation_ = 0;
    // levels_[0][k] summarizes points [k*16, k*16+16); levels_[n][k] summarizes nodes
    // [k*16, k*16+16) of level n-1. Only complete groups have a node.
    std::vector<std::vector<Node>> levels_;
};

}  // namespace tessaro::plot
