// Prints what the platform layer says this program's own file is, or "unknown".
#include <cstdlib>
#include <iostream>

#include "platform/executable_path.hpp"

int main(int argc, char** argv) {
    const char* search_path = std::getenv("PATH");
    const auto self = platform::running_executable(
        argc > 0 ? argv[0] : "",
        search_path ? std::optional<std::string>(search_path) : std::nullopt);
    std::cout << (self ? self->string() : "unknown") << std::flush;
    return 0;
}
