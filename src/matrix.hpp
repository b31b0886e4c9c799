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
    max_result result = {m[0][0], 0, 0};
    for (std::size_t r = 0; r < ROWS; ++r) {
        for (std::size_t c = 0; c < COLS; ++c) {
            if (m[r][c] > result.max) {
                result = {m[r][c], static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)};
            }
        }
    }
    return result;
}

#endif
