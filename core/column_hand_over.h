// The hand-over of a read table's columns to their series: each column's
// points put into its series in the rows' order. Internal to the core.
#pragma once

#include <cstddef>
#include <vector>

#include "core/row_order.h"

class RowValues;
class TLineSeries;
class WorkerPool;

// Gives series[j] the points of column j, in ordering's order: x holds the
// x of the first rows rows, columns[j] their values in column j (kNoPoint
// where a row has none), points[j] how many it has. Takes or lets go of
// every list of x, columns and ordering. Runs on the threads of pool. A
// column whose lists find no memory stays empty; false then.
bool HandOverColumns(RowOrdering& ordering, RowValues& x, std::vector<RowValues>& columns,
                     const std::vector<std::size_t>& points, std::size_t rows, WorkerPool& pool,
                     const std::vector<TLineSeries*>& series);
