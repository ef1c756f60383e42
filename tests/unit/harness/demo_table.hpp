// Builds the descriptors of the demo executables from the position of the call,
// the way a registration macro would.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>

#include "harness/descriptor.hpp"

namespace demo {

using harness::ExpectedFailure;
using harness::Outcome;
using harness::TestDescriptor;

// Fills a TestDescriptor with the position of the calling line, because the defaulted
// source_location is evaluated where the call is written, and offers wrappers that mark such a
// descriptor. Each wrapper takes the descriptor by value, changes its own fields and returns it,
// so they nest, as in ignored(expecting_failure(test("a"))). Being constexpr, they can build a
// table at compile time.
constexpr TestDescriptor test(std::string_view name, Outcome (*function)() = nullptr,
                              std::source_location where = std::source_location::current()) {
    TestDescriptor test;
    test.name = name;
    test.source_file = where.file_name();
    test.start_line = where.line();
    test.start_column = where.column();
    test.end_line = where.line();
    // The name's length serves as the width: a call at column 5 with an 8-character name ends at
    // column 13.
    test.end_column = static_cast<unsigned>(where.column() + name.size());
    test.kind = harness::TestKind::integration;
    test.function = function;
    return test;
}

constexpr TestDescriptor ignored(TestDescriptor test,
                                 std::optional<std::string_view> reason = std::nullopt) {
    test.ignore = true;
    test.ignore_reason = reason;
    return test;
}

constexpr TestDescriptor expecting_failure(TestDescriptor test,
                                           std::optional<std::string_view> message = {}) {
    // An absent message accepts any failure, while a present but empty one still selects
    // with_message.
    test.expected_failure = message ? ExpectedFailure{ExpectedFailure::Mode::with_message, *message}
                                    : ExpectedFailure{ExpectedFailure::Mode::any, {}};
    return test;
}

constexpr TestDescriptor not_run(TestDescriptor test) {
    test.no_run = true;
    return test;
}

constexpr TestDescriptor compile_failing(TestDescriptor test) {
    test.compile_fail = true;
    return test;
}

}  // namespace demo
