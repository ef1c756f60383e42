// The command grammar over argument vectors made from arbitrary bytes (words split at
// NUL bytes, as a C argument vector cannot hold one): a parse is a function of its
// input, and everything it renders for a person is UTF-8 whatever bytes it was given.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/try_parse.hpp"
#include "fuzz_check.hpp"
#include "text/utf8.hpp"

namespace {

std::vector<std::string> argument_vector(std::string_view input) {
    std::vector<std::string> argv{"rook"};
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        argv.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    return argv;
}

bool same_outcome(const std::variant<cli::Cli, cli::ParseError>& first,
                  const std::variant<cli::Cli, cli::ParseError>& second) {
    if (first.index() != second.index()) {
        return false;
    }
    if (const auto* cli = std::get_if<cli::Cli>(&first)) {
        return *cli == std::get<cli::Cli>(second);
    }
    const auto& error = std::get<cli::ParseError>(first);
    const auto& again = std::get<cli::ParseError>(second);
    return error.kind == again.kind && error.message == again.message &&
           error.rendered == again.rendered;
}

void check_error(const cli::ParseError& error) {
    FUZZ_CHECK(text::is_valid_utf8(error.message));
    FUZZ_CHECK(text::is_valid_utf8(error.rendered));
    FUZZ_CHECK(!error.rendered.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> argv = argument_vector(fuzz::bytes_of(data, size));
    const auto first = cli::try_parse(argv);
    const auto second = cli::try_parse(argv);
    FUZZ_CHECK(same_outcome(first, second));
    if (const auto* cli = std::get_if<cli::Cli>(&first)) {
        FUZZ_CHECK(text::is_valid_utf8(cli::debug(*cli)));
    } else {
        check_error(std::get<cli::ParseError>(first));
    }
    return 0;
}
