// What the readers a CI pipeline points at a report make of a report file: Jenkins'
// JUnit schema (through xmllint), the totals of a JUnit file as a reader counts
// them, and a replica of a converter of libtest's json stream
// (libtest_stream_check.py). Each is run as a child process; a reader that is not
// installed is said to be missing, so that the test can skip, but for the totals,
// which are then counted here from the elements' tags.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace readers {

struct Verdict {
    bool available = false;  // the reader is installed
    bool accepted = false;
    std::string said;        // its complaint, or for the stream its JSON summary
};

Verdict junit_schema(const std::filesystem::path& report);

// A JUnit file's totals, as a reader counts its testcase elements.
struct Counts {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
    std::size_t skipped = 0;

    bool operator==(const Counts&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Counts& counts) {
        return out << counts.tests << " tests, " << counts.failures << " failures, "
                   << counts.errors << " errors, " << counts.skipped << " skipped";
    }
};

// The totals of the file's elements; fails the calling test, giving nothing, when
// the file cannot be parsed or a total written on <testsuites> or <testsuite>
// differs from what its elements count.
std::optional<Counts> junit_counts(const std::filesystem::path& report);
Verdict libtest_stream(const std::filesystem::path& stream);

}  // namespace readers
