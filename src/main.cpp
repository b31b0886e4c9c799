// matrix_max: writes the built-in table and its largest element, then leaves the console to
// the command interpreter's PAUSE and ends with the interpreter's status.
#include "console.hpp"
#include "matrix.hpp"
#include "report.hpp"

int main()
{
    const max_result result = find_max(BUILT_IN_MATRIX);
    print_matrix(BUILT_IN_MATRIX);
    print_result(result);

    // The interpreter starts with the signal dispositions we were started with; only after it
    // has ended may the report, still buffered when stdout is a pipe, meet a reader that is gone.
    const int status = interpreter_status(pause_console());
    ignore_broken_pipe();
    return status;
}
