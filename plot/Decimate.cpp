#include "plot/Decimate.h"

#include <algorithm>
#include <cmath>

namespace tessaro::plot {

double ColumnEdge(double t0, double t1, int columns, int j) {
    if (j >= columns)
        return t1;
    return std::min(t1, t0 + (t1 - t0) * j / columns);
}

std::vector<Column> Columns(const PointStore& store, double t0, double t1, int columns) {
    std::vector<Column> out;
    if (columns < 1 || !std::isfinite(t0) || !std::isfinite(t1) || t1 < t0 ||
        !std::isfinite(t1 - t0))
        return out;
    const IndexRange all = store.Between(t0, t1);
    if (all.empty())
        return out;
    std::size_t begin = all.begin;
    for (int j = 0; j < columns && begin < all.end; ++j) {
        const std::size_t end =
            j + 1 == columns
                ? all.end
                : std::max(begin, store.LowerBound(ColumnEdge(t0, t1, columns, j + 1)));
        if (end > begin) {
            const Summary s = store.Summarize({begin, end});
            out.push_back(Column{j, end - begin, begin, s.minIndex, s.maxIndex, end - 1});
        }
        begin = end;
    }
    return out;
}

void Decimate(const PointStore& store, double t0, double t1, int columns, std::vector<Point>& out) {
    out.clear();
    for (const Column& c : Columns(store, t0, t1, columns)) {
        if (c.count <= 4) {
            for (std::size_t i = c.first; i <= c.last; ++i)
                out.push_back(store[i]);
            continue;
        }
        std::size_t idx[4] = {c.first, c.min, c.max, c.last};
        std::sort(idx, idx + 4);
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || idx[k] != idx[k - 1])
                out.push_back(store[idx[k]]);
        }
    }
}

}  // namespace tessaro::plot
