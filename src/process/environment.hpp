// The environment a child starts with: this process's variables, with those the
// command names replaced, followed by the command's own (a later entry for the same
// name wins). Built as strings; this process's environment is only read.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace process::detail {

using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> child_environment(const EnvOverrides& overrides);

// A name that cannot be set: empty, or holding '=' or a NUL byte.
bool valid_variable_name(const std::string& name);

}  // namespace process::detail
