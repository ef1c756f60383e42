/*
 * Settles whether to color the report: an explicit choice wins outright, and the automatic one
 * needs both a terminal on standard output and an environment that does not object.
 */
#include "harness/color.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace harness {
namespace {

bool environment_allows_color() {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') {
        return false;
    }
    const char* term = std::getenv("TERM");
    // An unset TERM does not forbid color.
    return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace

bool use_color(ColorChoice choice) {
    switch (choice) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        case ColorChoice::automatic:
            break;
    }
    return isatty(STDOUT_FILENO) == 1 && environment_allows_color();
}

}  // namespace harness
