// matrix_max: writes the built-in table and its largest element, then leaves the console to
// the command interpreter's PAUSE and ends with the interpreter's status.
#include "console.hpp"
#include "matrix.hpp"
#include "report.hpp"

int main()
{
    // However stdout is buffered, no write to it may end the program.
    const inherited_signals inherited = ignore_broken_pipe();
    const max_result result = find_max(BUILT_IN_MATRIX);
    print_matrix(BUILT_IN_MATRIX);
    print_result(result);
    // Nothing is flushed before PAUSE, on purpose: on a console each write is already on the
    // screen, and to a file or a pipe the report comes after what the interpreter writes, as
    // it always has.
    return interpreter_status(pause_console(inherited));
}
