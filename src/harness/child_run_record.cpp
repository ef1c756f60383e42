/*
 * Turns the record of a child process into text for a report and classifies how the child ended.
 * describe() builds the full account from the command line, environment, time limit, ending and
 * output tails, while crash_failure() scans a case's records for the first crash and words it as a
 * failure message. The functions only read the records they get; the one shared state is the log,
 * whose mutex guards both adding and taking.
 */
#include "harness/child_run_record.hpp"

#include "harness/wording.hpp"
#include "platform/signal_facts.hpp"
#include "text/debug_repr.hpp"

namespace harness {
namespace {

bool needs_quotes(std::string_view word) {
    // An empty argument would vanish from the command line if shown without quotes.
    if (word.empty()) {
        return true;
    }
    for (char c : word) {
        if (c == ' ' || c == '"' || c == '\'' || c == '\\' ||
            static_cast<unsigned char>(c) < 0x20) {
            return true;
        }
    }
    return false;
}

// A word of the command line as a shell user would read it back.
std::string shown_word(std::string_view word) {
    if (!needs_quotes(word)) {
        return std::string(word);
    }
    return text::quoted(word);
}

std::string limit_text(const TimeLimit& limit) {
    return std::to_string(limit.seconds.count()) + "s " +
           (limit.source == TimeLimit::Source::case_limit ? "(the case's own limit)"
                                                          : "(the --run-timeout bound)");
}

std::string ending_text(const ChildRunRecord& record) {
    // The order of these checks matters. A child that was not run has no wall time worth showing,
    // and one killed for passing a limit may also carry a signal, so the limits are tested before
    // the bare signal; otherwise the text would name the signal and hide its cause.
    if (record.not_run) {
        return "could not be run: " + *record.not_run;
    }
    std::string after = " after " + seconds_text(record.wall_time, 3) + "s";
    if (record.over_output_limit) {
        std::string how = record.signal ? "killed by " + signal_name(*record.signal) : "stopped";
        return how + " when its " + *record.over_output_limit + " passed the output limit of " +
               byte_count_text(record.output_limit) + "," + after;
    }
    if (record.hit_time_limit) {
        std::string how = record.signal ? "killed by " + signal_name(*record.signal) : "stopped";
        return how + " when its time limit of " +
               (record.time_limit ? limit_text(*record.time_limit) : std::string("?")) +
               " passed," + after;
    }
    if (record.signal) {
        return "killed by " + signal_name(*record.signal) + after;
    }
    if (record.exit_code) {
        return "exited with code " + std::to_string(*record.exit_code) + after;
    }
    return "ended without an exit code" + after;
}

std::string size_text(const StreamTail& tail) {
    std::string size = std::to_string(tail.captured_bytes) + " bytes";
    // With 10000 bytes captured, a tail of 4096 and 500 dropped, this gives "last 4096 of 10000
    // bytes, 500 more read and dropped".
    if (tail.text.size() < tail.captured_bytes) {
        size = "last " + std::to_string(tail.text.size()) + " of " + size;
    }
    if (tail.dropped_bytes > 0) {
        size += ", " + std::to_string(tail.dropped_bytes) + " more read and dropped";
    }
    return size;
}

void describe_stream(std::string& out, std::string_view name, const StreamTail& tail) {
    out += "  " + std::string(name);
    if (tail.captured_bytes == 0) {
        out += ": empty\n";
        return;
    }
    out += " (" + size_text(tail) + "):\n";
    std::string_view rest = tail.text;
    while (!rest.empty()) {
        // The last line may lack its newline: end is then npos, substr takes all that is left and
        // the loop stops. "a\nb\n" and "a\nb" both give two lines, while a blank line in the
        // middle is kept.
        std::size_t end = rest.find('\n');
        out += "    | ";
        out += rest.substr(0, end);
        out += '\n';
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
}

}  // namespace

StreamTail tail_of(std::string_view text, std::uint64_t dropped_bytes, std::size_t limit) {
    // Moving start forward can only shorten the tail, so the limit holds. For "abécd" (6 bytes, é
    // taking two) and a limit of 3, start is 3, the second byte of é; it moves to 4 and the tail
    // is "cd". Text that fits keeps start at 0 and is not trimmed.
    std::size_t start = text.size() > limit ? text.size() - limit : 0;
    // Continuation bytes are 10xxxxxx; a tail never begins inside a character.
    while (start < text.size() && start > 0 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return {std::string(text.substr(start)), text.size(), dropped_bytes};
}

bool ended_by_foreign_signal(const ChildRunRecord& record) {
    return record.signal.has_value() && !record.hit_time_limit && !record.over_output_limit;
}

std::optional<int> crash_signal(const ChildRunRecord& record) {
    // The first test also guarantees that signal holds a value before it is dereferenced.
    if (!ended_by_foreign_signal(record) || !platform::is_fault_signal(*record.signal)) {
        return std::nullopt;
    }
    return record.signal;
}

std::optional<std::string> crash_failure(const std::vector<ChildRunRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (const std::optional<int> signal = crash_signal(records[i])) {
            return "the program under test crashed: child run " + std::to_string(i + 1) + " (" +
                   command_line(records[i]) + ") was killed by " + signal_name(*signal);
        }
    }
    return std::nullopt;
}

std::string byte_count_text(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    // 67108864 gives "64 MiB" and 1536 gives "1536 bytes". Zero is excluded since it divides
    // evenly and would read "0 MiB".
    if (bytes > 0 && bytes % mebibyte == 0) {
        return std::to_string(bytes / mebibyte) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string command_line(const ChildRunRecord& record) {
    std::string line = shown_word(record.program);
    for (const std::string& arg : record.args) {
        line += ' ' + shown_word(arg);
    }
    return line;
}

std::string describe(const ChildRunRecord& record, std::size_t number) {
    std::string out = "child run " + std::to_string(number) + ": " + command_line(record);
    out += "\n  environment:";
    if (record.environment.empty()) {
        out += " nothing added";
    }
    for (const auto& [name, value] : record.environment) {
        out += ' ' + name + '=' + shown_word(value);
    }
    out += "\n  time limit: " + (record.time_limit ? limit_text(*record.time_limit) : "none");
    out += "\n  ended: " + ending_text(record) + '\n';
    // A child that was not run has no output, so its streams are left out rather than shown as
    // empty.
    if (!record.not_run) {
        describe_stream(out, "stderr", record.standard_error);
        describe_stream(out, "stdout", record.standard_output);
    }
    return out;
}

void ChildRunLog::add(ChildRunRecord record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

std::vector<ChildRunRecord> ChildRunLog::take() {
    std::lock_guard lock(mutex_);
    // Emptied under the same lock, so a record added by another thread is either in this result or
    // left for the next take().
    return std::exchange(records_, {});
}

}  // namespace harness
