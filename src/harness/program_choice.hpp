// Which program under test a run judges: --program, else the environment variable,
// else the path fixed at build time; made absolute and checked before any case
// runs. A wrong name, or an environment variable set to nothing, is a usage
// error; a program that is missing, not a regular file or not executable means the
// run cannot be carried out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "harness/harness.hpp"
#include "harness/harness_error.hpp"

namespace harness {

// The program chosen (empty when the table tests none), or what is wrong with it: a
// usage error or a run that cannot be carried out.
HarnessResult<std::filesystem::path> choose_program(
    const ProgramUnderTest& program, const std::optional<std::string>& from_command_line);

}  // namespace harness
