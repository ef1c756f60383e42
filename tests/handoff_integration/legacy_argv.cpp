// A psyche wrapper command line written for the older four-value form still parses
// against the current grammar, with pulse_psyche falling back to "0".
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/commands.hpp"
#include "cli/try_parse.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

using namespace std::string_view_literals;

// Returns the wrapper command found in `argv` or fails the case. A command line that does not
// parse fails with `must_parse` and the parser's message; one that parses to something else fails
// with the command that was found.
cli::PsycheWrapper parse_psyche_wrapper(
    const std::vector<std::string>& argv, std::string_view must_parse,
    std::source_location where = std::source_location::current()) {
    auto parsed = cli::try_parse(argv);
    if (const auto* error = std::get_if<cli::ParseError>(&parsed)) {
        harness::fail_with_error(must_parse, error->message, where);
    }
    const cli::Cli& parsed_cli = std::get<cli::Cli>(parsed);
    // The command is optional, so it is tested before the variant inside it is read. A null
    // pointer then stands for both no command and a different one.
    const auto* wrapper =
        parsed_cli.command ? std::get_if<cli::PsycheWrapper>(&*parsed_cli.command) : nullptr;
    if (wrapper == nullptr) {
        harness::fail("expected Commands::PsycheWrapper, got " + cli::debug(parsed_cli.command),
                      where);
    }
    // Returned as a copy, since the pointer leads into `parsed`, which ends with this function.
    return *wrapper;
}

// The four values differ from one another, so arguments read in the wrong order are noticed.
// Passing `where` on makes a failure name the calling line, which tells the two command lines
// apart.
void check_positionals(const cli::PsycheWrapper& wrapper,
                       std::source_location where = std::source_location::current()) {
    harness::assert_eq(wrapper.self_id, "quarry"sv, {}, where);
    harness::assert_eq(wrapper.period, std::uint64_t{480}, {}, where);
    harness::assert_eq(wrapper.gen, std::uint32_t{30}, {}, where);
    harness::assert_eq(wrapper.session_name, "quarry-session"sv, {}, where);
}

}  // namespace

// Parses two command lines that differ only in the trailing "1". The counts in the messages leave
// out the program name: "5-arg" is the subcommand and four values, "6-arg" adds pulse_psyche.
INTEGRATION_CASE(psyche_wrapper_5arg_argv_backward_compat) {
    const cli::PsycheWrapper legacy = parse_psyche_wrapper(
        {"rook", "_psyche-wrapper", "quarry", "480", "30", "quarry-session"},
        "legacy 5-arg _psyche-wrapper argv must parse against the new grammar");
    check_positionals(legacy);
    harness::assert_eq(legacy.pulse_psyche, "0"sv,
                       "5-arg argv must default pulse_psyche to \"0\" (legacy v1.11.8 behaviour)");

    const cli::PsycheWrapper current = parse_psyche_wrapper(
        {"rook", "_psyche-wrapper", "quarry", "480", "30", "quarry-session", "1"},
        "6-arg _psyche-wrapper argv must still parse");
    check_positionals(current);
    // "1" differs from the default, so this cannot pass by the parser ignoring the argument and
    // falling back.
    harness::assert_eq(current.pulse_psyche, "1"sv,
                       "explicit 6-arg pulse_psyche=\"1\" must survive parse unchanged");
}

}  // namespace handoff_integration
