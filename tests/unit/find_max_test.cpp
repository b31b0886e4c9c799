#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>

#include "matrix.hpp"

// A failing check prints a result whole. GoogleTest looks for PrintTo in max_result's own
// namespace, the global one, so it is external and not in an anonymous namespace; the
// declaration is what -Wmissing-declarations asks for.
// NOLINTNEXTLINE(readability-identifier-naming)
extern void PrintTo(const max_result &result, std::ostream *os);
void PrintTo(const max_result &result, std::ostream *os)
{
    *os << "{max=" << result.max << ", row=" << result.row << ", colum=" << result.colum << "}";
}

namespace {

constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

struct find_max_case {
    const char *name;
    matrix m;
    max_result expected;
};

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

// The index of the first row whose search goes wrong, or the number of rows when none does.
constexpr std::size_t first_wrong_row()
{
    std::size_t row = 0;
    for (const auto &c : FIND_MAX_CASES) {
        if (find_max(c.m) != c.expected) {
            break;
        }
        ++row;
    }
    return row;
}

// The same table, checked by the compiler. The index is a template argument so that both GCC
// and Clang print it when the check fails, not merely the expression.
template <std::size_t FIRST_WRONG_ROW>
constexpr bool no_wrong_row()
{
    static_assert(FIRST_WRONG_ROW == FIND_MAX_CASES.size(),
                  "find_max is wrong for the row of FIND_MAX_CASES whose index is shown");
    return true;
}
static_assert(no_wrong_row<first_wrong_row()>());
static_assert(find_max(BUILT_IN_MATRIX) == max_result{92, 2, 1});

TEST(FindMax, TableOfMatrices)
{
    for (const auto &c : FIND_MAX_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_max(c.m), c.expected);
    }
}

} // namespace
