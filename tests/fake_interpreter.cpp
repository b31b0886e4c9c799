// A stand-in for the command interpreter: writes each of its arguments on a line of its own to
// stderr, and exits with the code in FAKE_INTERPRETER_STATUS (0 where that is unset).
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        (void)std::fprintf(stderr, "%s\n", argv[i]); // NOLINT(*-pointer-arithmetic)
    }
    const char *status = std::getenv("FAKE_INTERPRETER_STATUS"); // NOLINT(concurrency-mt-unsafe)
    return status == nullptr ? 0 : static_cast<int>(std::strtol(status, nullptr, 10));
}
