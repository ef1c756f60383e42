/*
 * Appends to the command's lists without checking or replacing entries, and returns the command
 * for chaining.
 */
#include <utility>

#include "process/run.hpp"

namespace process {

Command& Command::arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
}

Command& Command::set_env(std::string name, std::string value) {
    env.emplace_back(std::move(name), std::move(value));
    return *this;
}

}  // namespace process
