// Prints the debug rendering of the `rook` command value for its arguments,
// or the error kind and message; exits non-zero on an error.
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/try_parse.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> words{"rook"};
    words.insert(words.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
    auto result = cli::try_parse(words);
    if (const auto* parsed = std::get_if<cli::Cli>(&result)) {
        std::cout << cli::debug(*parsed) << '\n';
        return 0;
    }
    const auto& error = std::get<cli::ParseError>(result);
    std::cout << cli::name(error.kind) << ": " << error.message << '\n';
    return error.exit_code() == 0 ? 1 : error.exit_code();
}
