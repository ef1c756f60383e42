/*
 * Copies the variables of this process that no override names, then appends the overrides, leaving
 * out those a later entry repeats, so an override's name is not given twice.
 */
#include "process/environment.hpp"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace process::detail {

namespace {

std::string_view name_of(std::string_view entry) {
    // Without an '=' find gives npos, and the whole entry counts as the name.
    return entry.substr(0, entry.find('='));
}

bool overridden(std::string_view name, const EnvOverrides& overrides) {
    return std::any_of(overrides.begin(), overrides.end(),
                       [name](const auto& item) { return item.first == name; });
}

bool replaced_later(EnvOverrides::const_iterator item, const EnvOverrides& overrides) {
    return std::any_of(std::next(item), overrides.end(),
                       [item](const auto& later) { return later.first == item->first; });
}

}  // namespace

bool valid_variable_name(const std::string& name) {
    // The length is given because the second character searched for is NUL, which would end a
    // plain literal.
    return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string::npos;
}

std::vector<std::string> child_environment(const EnvOverrides& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!overridden(name_of(*entry), overrides)) {
            result.emplace_back(*entry);
        }
    }
    for (auto item = overrides.begin(); item != overrides.end(); ++item) {
        // Overrides A=1, B=2, A=3 yield B=2, A=3.
        if (!replaced_later(item, overrides)) {
            result.push_back(item->first + "=" + item->second);
        }
    }
    return result;
}

}  // namespace process::detail
