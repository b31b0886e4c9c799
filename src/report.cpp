#include "report.hpp"

#include <cstdint>
#include <cstdio>

#include "matrix.hpp"

// Write errors are not looked at: the report has no one else to tell, and a failed write must
// change neither what is written next nor the exit status.

void print_matrix(const matrix &m, std::FILE *out)
{
    for (const auto &row : m) {
        for (const std::int32_t value : row) {
            (void)std::fprintf(out, "%3d", value);
        }
        (void)std::fprintf(out, "\n");
    }
}

// The row and column are printed as the value is: std::int32_t is int on every platform the
// program builds for, so %d is the conversion for all three.
void print_result(const max_result &result, std::FILE *out)
{
    (void)std::fprintf(out, "\nmax=%d,row=%d,colum=%d\n", result.max, result.row, result.colum);
}
