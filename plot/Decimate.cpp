#include "plot/Decimate.h"

#include <algorithm>
#include <cmath>

namespace tessaro::plot {

double ColumnEdge(double t0, double t1, int columns, int j) {
    if (j >= columns)
        return t1;
    return std::min(t1, t0 + (t1 - t0) * j / columns);
}

std::vector<Column> Columns(const PointStore& store, double t0, double t1, int columns,
                            int firstColumn) {
    std::vector<Column> out;
    if (columns < 1 || !std::isfinite(t0) || !std::isfinite(t1) || t1 < t0 ||
        !std::isfinite(t1 - t0))
        return out;
    const IndexRange all = store.Between(t0, t1);
    if (all.empty())
        return out;
    firstColumn = std::max(firstColumn, 0);
    std::size_t begin = all.begin;
    if (firstColumn > 0)
        begin = std::max(begin, store.LowerBound(ColumnEdge(t0, t1, columns, firstColumn)));
    for (int j = firstColumn; j < columns && begin < all.end; ++j) {
        const std::size_t end =
            j + 1 == columns
                ? all.end
                : store.LowerBoundFrom(ColumnEdge(t0, t1, columns, j + 1), begin, all.end);
        if (end > begin) {
            const Summary s = store.Summarize({begin, end});
            out.push_back(Column{j, end - begin, begin, s.minIndex, s.maxIndex, end - 1});
        }
        begin = end;
    }
    return out;
}

namespace {

void AppendColumn(const PointStore& store, const Column& c, std::vector<Point>& out) {
    if (c.count <= 4) {
        for (std::size_t i = c.first; i <= c.last; ++i)
            out.push_back(store[i]);
        return;
    }
    std::size_t idx[4] = {c.first, c.min, c.max, c.last};
    std::sort(idx, idx + 4);
    for (int k = 0; k < 4; ++k) {
        if (k == 0 || idx[k] != idx[k - 1])
            out.push_back(store[idx[k]]);
    }
}

}  // namespace

void Decimate(const PointStore& store, double t0, double t1, int columns, std::vector<Point>& out) {
    out.clear();
    for (const Column& c : Columns(store, t0, t1, columns))
        AppendColumn(store, c, out);
}

const std::vector<Point>& Decimator::Update(const PointStore& store, double t0, double t1,
                                            int columns) {
    const bool same = store.Generation() == generation_ && store.size() >= size_ && t0 == t0_ &&
                      t1 == t1_ && columns == count_;
    if (same && store.size() == size_)
        return line_;
    // The last column may have grown, and new ones may follow it; those before it are final.
    int from = 0;
    if (same && !columns_.empty()) {
        from = columns_.back().index;
        line_.resize(starts_.back());
        columns_.pop_back();
        starts_.pop_back();
    } else {
        columns_.clear();
        starts_.clear();
        line_.clear();
    }
    for (const Column& c : Columns(store, t0, t1, columns, from)) {
        columns_.push_back(c);
        starts_.push_back(line_.size());
        AppendColumn(store, c, line_);
    }
    generation_ = store.Generation();
    size_ = store.size();
    t0_ = t0;
    t1_ = t1;
    count_ = columns;
    return line_;
}

}  // namespace tessaro::plot
