#include "handoff_integration/child_run.hpp"

#include <string>
#include <variant>

#include "harness/assertions.hpp"
#include "text/keep_ends.hpp"

namespace handoff_integration {
namespace {

std::string stream_name(process::Stream stream) {
    return stream == process::Stream::standard_output ? "stdout" : "stderr";
}

harness::ChildRunRecord record_of(const process::Command& command,
                                  std::optional<harness::TimeLimit> limit) {
    harness::ChildRunRecord record;
    record.program = command.program.string();
    record.args = command.args;
    record.environment = command.env;
    record.time_limit = limit;
    record.output_limit = command.output_limit;
    return record;
}

void record_ending(harness::ChildRunRecord& record, const process::RunResult& result) {
    record.exit_code = result.signal ? std::nullopt : std::optional<int>(result.exit_code);
    record.signal = result.signal;
    record.hit_time_limit = result.timed_out;
    if (result.over_output_limit) {
        record.over_output_limit = stream_name(*result.over_output_limit);
    }
    record.wall_time = result.wall_time;
    record.standard_error = harness::tail_of(result.standard_error, result.error_bytes_dropped);
    record.standard_output = harness::tail_of(result.standard_output, result.output_bytes_dropped);
}

// A context without a log is allowed; the record is then dropped.
void keep(const harness::CaseContext& context, harness::ChildRunRecord record) {
    if (context.child_runs != nullptr) {
        context.child_runs->add(std::move(record));
    }
}

constexpr std::size_t longest_quote = 4 * 1024;

// A stream as a failure message quotes it: whole up to a few KiB, else its start
// and its end around an omission line.
std::string quoted_output(const std::string& stream) {
    return text::keep_ends(stream, longest_quote, {"[... ", " bytes omitted ...]"});
}

}  // namespace

process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             std::source_location where) {
    // Passes `where` on explicitly; left to its default, the other overload would report this line
    // instead of the case's.
    return run_child(command, failure_message, harness::current_case(), where);
}

process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             const harness::CaseContext& context, std::source_location where) {
    process::Command bounded = command;
    const bool under_safety_bound = !command.time_limit && context.run_timeout.count() > 0;
    if (under_safety_bound) {
        bounded.time_limit = context.run_timeout;
    }
    std::optional<harness::TimeLimit> limit;
    if (bounded.time_limit) {
        limit = harness::TimeLimit{*bounded.time_limit,
                                   under_safety_bound ? harness::TimeLimit::Source::run_timeout
                                                      : harness::TimeLimit::Source::case_limit};
    }
    harness::ChildRunRecord record = record_of(command, limit);
    auto outcome = process::run(bounded, context.stop, context.groups);
    if (!outcome) {
        record.not_run = outcome.error().message();
        keep(context, std::move(record));
        harness::fail_with_error(failure_message, outcome.error().message(), where);
    }
    process::RunResult& result = outcome.value();
    record_ending(record, result);
    keep(context, std::move(record));
    // What the program left running in its group goes when the case ends, after the
    // case's own clean-up, not before.
    harness::hold_until_case_ends(result.leftover_group);
    if (under_safety_bound && result.timed_out) {
        harness::fail("the program under test did not finish within " +
                          std::to_string(context.run_timeout.count()) +
                          " seconds (the --run-timeout bound); stderr='" +
                          quoted_output(result.standard_error) + "' stdout='" +
                          quoted_output(result.standard_output) + "'",
                      where);
    }
    if (result.over_output_limit) {
        harness::fail("the program under test wrote more than " +
                          harness::byte_count_text(command.output_limit) + " to its " +
                          stream_name(*result.over_output_limit) +
                          " and was ended (the bound on a child's output); stderr='" +
                          quoted_output(result.standard_error) + "' stdout='" +
                          quoted_output(result.standard_output) + "'",
                      where);
    }
    return std::move(result);
}

void run_for_clean_up(const process::Command& command) noexcept {
    try {
        const harness::CaseContext& context = harness::current_case();
        std::optional<harness::TimeLimit> limit;
        if (command.time_limit) {
            limit = harness::TimeLimit{*command.time_limit, harness::TimeLimit::Source::case_limit};
        }
        harness::ChildRunRecord record = record_of(command, limit);
        auto outcome = process::run(command, {}, context.groups);
        if (!outcome) {
            record.not_run = outcome.error().message();
        } else {
            record_ending(record, outcome.value());
        }
        keep(context, std::move(record));
    } catch (...) {
        // Clean-up is best effort; it must not fail, or terminate, the case.
    }
}

}  // namespace handoff_integration
