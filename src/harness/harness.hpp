// The harness entry for a fixed table of cases: reads the process's command line,
// lists, filters and runs the selected cases in parallel, reports, and returns the
// exit status: 0 nothing failed, 101 a case failed, 2 usage error, 3 the run could
// not be carried out or its report was lost, 4 nothing selected under
// --fail-if-no-tests, 128+N interrupted by signal N.
// Errors: what the harness tells its user is a HarnessError (harness_error.hpp),
// given back by value as HarnessResult<T> or std::optional<HarnessError> and printed
// once, by the entry point below; a platform failure (platform::SystemResult) is turned into one
// where it is met. A failed assertion inside a case is an exception, caught by the
// runner and reported as the case's failure.
#pragma once

#include <span>
#include <string_view>

#include "harness/descriptor.hpp"

namespace harness {

inline constexpr int exit_all_passed = 0;
inline constexpr int exit_usage_error = 2;
inline constexpr int exit_run_broken = 3;
inline constexpr int exit_no_tests = 4;
inline constexpr int exit_case_failed = 101;

// The program a table's cases test: the path fixed at build time, unless --program
// PATH or the environment variable names another. Whichever is chosen must be
// called `file_name`; it is made absolute, checked to be an executable regular
// file before any case runs, named in the report, and what current_case() gives
// the cases as program_under_test.
struct ProgramUnderTest {
    std::string_view built_in;  // empty: none was fixed at build time
    std::string_view file_name;
    std::string_view environment_variable;
};

// For a table that tests no program of its own.
int run_main(std::span<const TestDescriptor> cases, int argc, char** argv);

int run_main(std::span<const TestDescriptor> cases, const ProgramUnderTest& program, int argc,
             char** argv);

}  // namespace harness
