// Built with the program's flags, never run: the test build.hardening_probe reads two of those
// flags back from its object code. The table's room at a run-time offset is known only to
// _FORTIFY_SOURCE=3, which then checks the copy (__memcpy_chk); level 2 copies unchecked. The
// buffer is handed on uninitialised, and -ftrivial-auto-var-init=zero clears it first.
#include <array>
#include <cstddef>
#include <cstring>

// External on purpose: the compiler must keep the two functions, and fill is defined nowhere,
// so that nothing is known of what it does with the buffer.
extern void fill(char *buffer, std::size_t size);
extern void copy_at(std::size_t offset, const char *source, std::size_t size);
extern void hand_on_uninitialised();

namespace {
// The copies write to it at run time, so it cannot be const.
std::array<char, 64> table; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

void copy_at(std::size_t offset, const char *source, std::size_t size)
{
    std::memcpy(table.data() + offset, source, size);
}

void hand_on_uninitialised()
{
    // Left uninitialised on purpose: the flag under test is what clears it.
    std::array<char, 1048576> buffer; // NOLINT(cppcoreguidelines-pro-type-member-init)
    fill(buffer.data(), buffer.size());
}
