/*
 * Hands the command line to run_window_program() and returns its exit code.
 */
#include "app/window_program.h"

int main(int argc, char** argv)
{
    return run_window_program(argc, argv);
}
