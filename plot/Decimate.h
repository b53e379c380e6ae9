// Min/max decimation: the points of a time range cut into pixel columns, of each column only the
// points that decide how it is drawn (its first, lowest, highest and last), so that a graph of
// any length is drawn from about four points a column and looks as the full data would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/PointStore.h"

namespace tessaro::plot {

// The left edge of column j when [t0, t1] is cut into `columns` equal columns; ColumnEdge(...,
// columns) is t1. Column j holds the points with edge(j) <= t < edge(j + 1), the last column
// also those with t == t1.
double ColumnEdge(double t0, double t1, int columns, int j);

// One non-empty column: its index (0 .. columns - 1), how many points it holds, and the store
// indices of its first, lowest, highest and last point (ties: the earliest).
struct Column {
    int index = 0;
    std::size_t count = 0;
    std::size_t first = 0, min = 0, max = 0, last = 0;
};

// The non-empty columns of [t0, t1] in `columns` columns, in order, from column firstColumn
// on. Empty when columns < 1, t1 < t0 or a bound is not finite. O(columns * log n), whatever the
// number of points.
std::vector<Column> Columns(const PointStore& store, double t0, double t1, int columns,
                            int firstColumn = 0);

// The polyline that draws [t0, t1] at `columns` columns: of each column its first, lowest,
// highest and last point, each once and in time order (all its points when it holds four or
// fewer), so at most 4 * columns points. `out` is replaced; its capacity is reused.
void Decimate(const PointStore& store, double t0, double t1, int columns, std::vector<Point>& out);

// Decimate for a view that is redrawn often: while the range and the columns stay the same and
// the store has only grown, only the columns from the last non-empty one on are worked out again,
// so that a redraw after a new reading costs the same for 10 points or for 10 million.
class Decimator {
  public:
    // The same points as Decimate(store, t0, t1, columns, ...).
    const std::vector<Point>& Update(const PointStore& store, double t0, double t1, int columns);

  private:
    std::vector<Column> columns_;
    std::vector<std::size_t> starts_;  // where each column's points begin in line_
    std::vector<Point> line_;
    std::uint64_t generation_ = 0;
    std::size_t size_ = 0;
    double t0_ = 0, t1_ = 0;
    int count_ = -1;
};

}  // namespace tessaro::plot
