// The report: the table, then the line with its largest element.
#ifndef MATRIX_MAX_REPORT_HPP
#define MATRIX_MAX_REPORT_HPP

#include <cstdio>

#include "matrix.hpp"

void print_matrix(const matrix &m, std::FILE *out = stdout);
void print_result(const max_result &result, std::FILE *out = stdout);

#endif
