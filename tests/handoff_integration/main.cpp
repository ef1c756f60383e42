/*
 * Hands the registered cases and the choice of program to the harness, whose result becomes the
 * exit code.
 */
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "harness/harness.hpp"

int main(int argc, char** argv) {
    return harness::run_main(handoff_integration::case_table(),
                             handoff_integration::program_choice(), argc, argv);
}
