// Never part of the build: the test build.warnings_are_errors builds it, to see it fail. The
// one fault in it is the warning the strict flags give for a double made an int unasked.
int main(int argc, char * /*argv*/[])
{
    const double half = argc / 2.0;
    return half;
}
