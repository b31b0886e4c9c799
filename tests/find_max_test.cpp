/*
 * Checks find_max against one table of matrices twice: in static_assert while compiling, then in a
 * GoogleTest case at run time. A row added to the table is covered by both, and a row that is
 * wrong at compile time stops the build before the test can run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "matrix.hpp"

namespace {

constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

struct find_max_case {
    const char *name;
    matrix m;
    max_result expected;
};

// In the ties row, 5 at row 1 takes over from 4, then 9 at column 1 from 5; the later nines are
// equal, not greater, so {9, 1, 1} stays. The INT32_MIN row would catch a search that started from
// 0 instead of the first element.
constexpr std::array FIND_MAX_CASES = {
    find_max_case{"built-in: equal 90 and 80 later on move nothing", BUILT_IN_MATRIX, {92, 2, 1}},
    find_max_case{
        "largest at the start", {{{99, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}}, {99, 0, 0}},
    find_max_case{"all equal", {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}}, {7, 0, 0}},
    find_max_case{"ties: the first in row-major order stays",
                  {{{1, 2, 3, 4}, {5, 9, 6, 9}, {9, 8, 9, 0}}},
                  {9, 1, 1}},
    find_max_case{
        "largest at the end", {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}}, {12, 2, 3}},
    find_max_case{"all negative: nearest zero, first of equals",
                  {{{-50, -7, -80, -9}, {-7, -60, -8, -100}, {-9, -10, -7, -11}}},
                  {-7, 0, 1}},
    find_max_case{"signed comparison: -1 is less than 1",
                  {{{0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}}},
                  {1, 0, 1}},
    find_max_case{"extremes: INT32_MAX beats a later INT32_MIN",
                  {{{MIN, 0, -1, 1}, {2, 3, 4, MAX}, {MIN, MAX, MIN, MIN}}},
                  {MAX, 1, 3}},
    find_max_case{"all INT32_MIN",
                  {{{MIN, MIN, MIN, MIN}, {MIN, MIN, MIN, MIN}, {MIN, MIN, MIN, MIN}}},
                  {MIN, 0, 0}},
};

// As a function it takes a braced list such as {92, 2, 1} for an argument, which an == expression
// could not.
constexpr bool same(const max_result &a, const max_result &b)
{
    return a.max == b.max && a.row == b.row && a.colum == b.colum;
}

// The same table, checked by the compiler.
static_assert(std::all_of(FIND_MAX_CASES.begin(), FIND_MAX_CASES.end(),
                          [](const find_max_case &c) { return same(find_max(c.m), c.expected); }));
static_assert(same(find_max(BUILT_IN_MATRIX), {92, 2, 1}));

TEST(find_max, table_of_matrices)
{
    for (const auto &c : FIND_MAX_CASES) {
        // Names the row in a failure's message; the EXPECT checks let the remaining rows run.
        SCOPED_TRACE(c.name);
        const max_result got = find_max(c.m);
        EXPECT_EQ(got.max, c.expected.max);
        EXPECT_EQ(got.row, c.expected.row);
        EXPECT_EQ(got.colum, c.expected.colum);
    }
}

} // namespace
