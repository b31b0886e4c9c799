// A stand-in for the command interpreter. It exits with the code in FAKE_INTERPRETER_STATUS (0
// where that is unset), taken as an unsigned 32-bit number, and where FAKE_INTERPRETER_LOG names
// a file, it writes there each of its arguments on a line of its own and then all it reads from
// its standard input.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // NOLINTBEGIN(concurrency-mt-unsafe): one thread
    const char *log_name = std::getenv("FAKE_INTERPRETER_LOG");
    const char *status = std::getenv("FAKE_INTERPRETER_STATUS");
    // NOLINTEND(concurrency-mt-unsafe)
    if (log_name != nullptr) {
        std::FILE *log = std::fopen(log_name, "wb");
        if (log == nullptr) {
            return 99;
        }
        for (int i = 1; i < argc; ++i) {
            (void)std::fprintf(log, "%s\n", argv[i]); // NOLINT(*-pointer-arithmetic)
        }
        for (int ch = std::getchar(); ch != EOF; ch = std::getchar()) {
            (void)std::fputc(ch, log);
        }
        (void)std::fclose(log);
    }
    // Exit codes are 32 bits wide: 3221225786 is 0xC000013A, and it reaches ExitProcess as such.
    return status == nullptr ? 0 : static_cast<int>(std::strtoul(status, nullptr, 10));
}
