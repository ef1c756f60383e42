// What a case's run of a child process leaves for the report: the command, the
// time limit it ran under, how it ended, its wall time and the bounded tail of
// each output stream. A case records its runs into the log of its CaseContext;
// the report shows the records of a failed case beside the failure message (and
// those of passed cases on request), never inside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

struct TimeLimit {
    enum class Source { case_limit, run_timeout };
    std::chrono::seconds seconds{};
    Source source = Source::case_limit;
};

// A captured stream as a record keeps it. A flood is captured as its start and its
// end around an omission line; `dropped_bytes` are those read between them.
struct StreamTail {
    std::string text;               // the last bytes, starting at a character boundary
    std::size_t captured_bytes = 0;  // the size of what the capture kept
    std::uint64_t dropped_bytes = 0;  // read from the stream and not kept
};

inline constexpr std::size_t stream_tail_bytes = 4096;

// The last `limit` bytes of `captured` at most, without a split UTF-8 sequence at
// the start, with the count of the bytes the capture dropped.
StreamTail tail_of(std::string_view captured, std::uint64_t dropped_bytes = 0,
                   std::size_t limit = stream_tail_bytes);

struct ChildRunRecord {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;  // the variables the case set
    std::optional<TimeLimit> time_limit;
    // How the run ended: it could not be run (the reason), or it exited with a code,
    // or a signal ended it.
    std::optional<std::string> not_run;
    std::optional<int> exit_code;
    std::optional<int> signal;
    bool hit_time_limit = false;
    // The stream ("stdout", "stderr") that passed the run's output limit, of
    // `output_limit` bytes, whereupon the run killed the child.
    std::optional<std::string> over_output_limit;
    std::uint64_t output_limit = 0;
    std::chrono::steady_clock::duration wall_time{};
    StreamTail standard_error;
    StreamTail standard_output;
};

// A signal that neither a time limit nor the output limit sent ended the child: it
// crashed or was killed from outside, which is an error of the run rather than a
// failed check.
bool ended_by_foreign_signal(const ChildRunRecord& record);

// The signal that ended the child when it is one by which a program dies of its own
// fault (SIGSEGV, SIGABRT and the others platform::is_fault_signal names) and the run
// did not send it. Whatever the checks of its case say, such a run fails the case.
std::optional<int> crash_signal(const ChildRunRecord& record);

// The failure of a case whose records hold a crash, naming the first such run (its
// number, program and arguments) and the signal; nullopt when none crashed.
std::optional<std::string> crash_failure(const std::vector<ChildRunRecord>& records);

// A size as reports give it: "64 MiB" when it is a whole number of MiB, else "N bytes".
std::string byte_count_text(std::uint64_t bytes);

// The program and its arguments as a shell user would read them back.
std::string command_line(const ChildRunRecord& record);

// The record in lines for people, headed "child run N: PROGRAM ARGS...", each line
// ending in a newline.
std::string describe(const ChildRunRecord& record, std::size_t number);

// The records of every child run of one case. Safe to add to from any thread.
class ChildRunLog {
public:
    void add(ChildRunRecord record);
    std::vector<ChildRunRecord> take();

private:
    std::mutex mutex_;
    std::vector<ChildRunRecord> records_;
};

}  // namespace harness
