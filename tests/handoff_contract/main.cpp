/*
 * Runs the registered cases; the harness's result becomes the exit status.
 */
#include "handoff_integration/case_registry.hpp"
#include "harness/harness.hpp"

int main(int argc, char** argv) {
    return harness::run_main(handoff_integration::case_table(), argc, argv);
}
