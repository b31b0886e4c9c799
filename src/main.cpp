// matrix_max: writes the built-in table and its largest element, then leaves the console to
// the command interpreter's PAUSE and ends with the interpreter's status.
#include "console.hpp"
#include "matrix.hpp"
#include "report.hpp"

int main()
{
    // However stdout is buffered, no write to it may end the program.
    ignore_broken_pipe();

    const max_result result = find_max(BUILT_IN_MATRIX);
    print_matrix(BUILT_IN_MATRIX);
    print_result(result);
    return interpreter_status(pause_console());
}
