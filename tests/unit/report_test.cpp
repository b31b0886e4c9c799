/*
 * Compares the exact bytes that print_matrix and print_result write. Each check passes a lambda to
 * written_by, which runs it on a temporary file and returns the content as a string.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "matrix.hpp"
#include "report.hpp"

namespace {

constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

// What write(out) puts on a stream, byte for byte. The stream is a file of the test's own in
// the test's temporary directory: tmpfile() may want to write where a user may not.
template <typename Write>
std::string written_by(Write write)
{
    // Null outside a running test, so written_by may be called only from within one.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name is unique to a test, not to a call: calls within one test reuse the path in turn.
    const std::string path = ::testing::TempDir() + "matrix_max_" + test->test_suite_name() + "_" +
                             test->name() + ".out";
    // Binary mode keeps newlines untranslated, and the plus allows reading back through the same
    // stream.
    std::FILE *out = std::fopen(path.c_str(), "w+b");
    if (out == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    write(out);
    // C requires a reposition or a flush between writing and reading on one stream.
    EXPECT_EQ(std::fseek(out, 0, SEEK_SET), 0) << "cannot read back " << path;
    std::string text;
    // An int, so that a byte of 0xFF is not taken for EOF.
    for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out)) {
        text.push_back(static_cast<char>(ch));
    }
    (void)std::fclose(out);
    (void)std::remove(path.c_str());
    return text;
}

TEST(PrintMatrix, BuiltInTable)
{
    EXPECT_EQ(written_by([](std::FILE *out) { print_matrix(BUILT_IN_MATRIX, out); }),
              " 80 85 78 90\n"
              " 75 80 76 83\n"
              " 90 92 85 87\n");
}

TEST(PrintMatrix, WideValuesWidenTheirFieldAndNothingIsCut)
{
    // The width of 3 is a minimum: -10 and 100 fill it exactly and 1000 exceeds it, so the second
    // row runs together as "1000-10 99100".
    const matrix m = {{{-100, 5, 0, -9}, {1000, -10, 99, 100}, {MIN, MAX, 7, -1}}};
    EXPECT_EQ(written_by([&m](std::FILE *out) { print_matrix(m, out); }),
              "-100  5  0 -9\n"
              "1000-10 99100\n"
              "-21474836482147483647  7 -1\n");
}

TEST(PrintResult, ResultLines)
{
    struct result_case {
        max_result result;
        const char *expected;
    };
    const std::array cases = {
        result_case{{92, 2, 1}, "\nmax=92,row=2,colum=1\n"},
        result_case{{5, 0, 0}, "\nmax=5,row=0,colum=0\n"},
        result_case{{MIN, 0, 3}, "\nmax=-2147483648,row=0,colum=3\n"},
        result_case{{MAX, 2, 0}, "\nmax=2147483647,row=2,colum=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(written_by([&c](std::FILE *out) { print_result(c.result, out); }), c.expected);
    }
}

} // namespace
