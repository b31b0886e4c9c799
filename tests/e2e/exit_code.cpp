// Runs a Windows program and writes its exit code, all 32 bits of it as an unsigned decimal
// number, to a file: a Linux host that runs Wine sees only the low 8 bits.
//
// usage: exit_code FILE PROGRAM [ARG...]
//
// The program gets this process's standard handles. Wine makes COMSPEC and PATH from its
// registry, not from the caller's environment, so the program gets them from EXIT_CODE_COMSPEC
// and EXIT_CODE_PATH where those are set; an empty value removes the variable.
//
// A program that the loader could not start (a DLL not found, say, or Wine's "could not load
// kernel32.dll") ends with one of the loader's statuses: that is said on stderr, no FILE is
// written, and exit_code exits 3, so that a start that failed is never taken for an exit code.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Appends arg to a command line, quoted as the C runtime's argument parsing takes it apart.
void append_argument(std::string &line, const std::string &arg)
{
    if (!line.empty()) {
        line += ' ';
    }
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are doubled only where a quote follows them.
        line.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += ch;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

struct setting {
    const char *name;
    const char *source;
};

constexpr std::array SETTINGS = {setting{"COMSPEC", "EXIT_CODE_COMSPEC"},
                                 setting{"PATH", "EXIT_CODE_PATH"}};

struct loader_status {
    DWORD code;
    const char *name;
};

// The statuses that a process ends with where the loader failed before the program ran.
constexpr std::array LOADER_STATUSES = {loader_status{0xC0000018, "STATUS_CONFLICTING_ADDRESSES"},
                                        loader_status{0xC000007B, "STATUS_INVALID_IMAGE_FORMAT"},
                                        loader_status{0xC0000135, "STATUS_DLL_NOT_FOUND"},
                                        loader_status{0xC0000138, "STATUS_ORDINAL_NOT_FOUND"},
                                        loader_status{0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND"},
                                        loader_status{0xC0000142, "STATUS_DLL_INIT_FAILED"}};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        (void)std::fprintf(stderr, "usage: exit_code FILE PROGRAM [ARG...]\n");
        return 2;
    }
    // NOLINTBEGIN(*-pointer-arithmetic)
    const char *file = argv[1];
    std::string command_line;
    for (int i = 2; i < argc; ++i) {
        append_argument(command_line, argv[i]);
    }
    const char *program = argv[2];
    // NOLINTEND(*-pointer-arithmetic)

    for (const setting &s : SETTINGS) {
        const char *value = std::getenv(s.source); // NOLINT(concurrency-mt-unsafe)
        if (value != nullptr) {
            (void)SetEnvironmentVariableA(s.name, *value == '\0' ? nullptr : value);
        }
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        (void)std::fprintf(stderr, "exit_code: cannot start %s: error %lu\n", program,
                           GetLastError());
        return 1;
    }
    DWORD code = 0;
    const bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(process.hProcess, &code) != FALSE;
    (void)CloseHandle(process.hThread);
    (void)CloseHandle(process.hProcess);
    if (!waited) {
        (void)std::fprintf(stderr, "exit_code: cannot wait for %s\n", program);
        return 1;
    }

    for (const loader_status &known : LOADER_STATUSES) {
        if (code == known.code) {
            (void)std::fprintf(stderr, "exit_code: %s did not start: the loader ended it with %s\n",
                               program, known.name);
            return 3;
        }
    }

    std::FILE *out = std::fopen(file, "wb"); // no CR for the shell to read
    const bool written = out != nullptr && std::fprintf(out, "%lu\n", code) > 0;
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        (void)std::fprintf(stderr, "exit_code: cannot write %s\n", file);
        return 1;
    }
    return 0;
}
