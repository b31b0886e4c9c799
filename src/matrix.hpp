// The built-in table and the search for its largest element.
#ifndef MATRIX_MAX_MATRIX_HPP
#define MATRIX_MAX_MATRIX_HPP

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t ROWS = 3;
constexpr std::size_t COLS = 4;

using matrix = std::array<std::array<std::int32_t, COLS>, ROWS>;

constexpr matrix BUILT_IN_MATRIX = {{
    {80, 85, 78, 90},
    {75, 80, 76, 83},
    {90, 92, 85, 87},
}};

struct max_result {
    std::int32_t max;
    std::int32_t row;
    std::int32_t colum;

    friend constexpr bool operator==(const max_result &, const max_result &) = default;
};

// Of several elements equal to the largest, the first in row-major order wins.
constexpr max_result find_max(const matrix &m)
{
    max_result result = {.max = m[0][0], .row = 0, .colum = 0};
    std::int32_t r = 0;
    for (const auto &row : m) {
        std::int32_t c = 0;
        for (const std::int32_t value : row) {
            if (value > result.max) {
                result = {.max = value, .row = r, .colum = c};
            }
            ++c;
        }
        ++r;
    }
    return result;
}

#endif
