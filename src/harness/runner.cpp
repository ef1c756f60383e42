#include "harness/runner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "harness/case_result.hpp"
#include "harness/case_sandboxes.hpp"
#include "text/keep_ends.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

struct Started {
    std::size_t index;
    Clock::time_point at;
};
struct Finished {
    std::size_t index;
    CaseResult result;
};
struct WorkerExited {};
using Event = std::variant<Started, Finished, WorkerExited>;

// Hands events from the workers to the thread that reports them.
class EventQueue {
public:
    void push(Event event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        ready_.notify_one();
    }

    // The events pushed so far, waiting for at least one until `deadline` (if any).
    std::deque<Event> take(std::optional<Clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        auto pending = [this] { return !events_.empty(); };
        if (deadline) {
            ready_.wait_until(lock, *deadline, pending);
        } else {
            ready_.wait(lock, pending);
        }
        return std::exchange(events_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Event> events_;
};

struct SharedWork {
    SharedWork(std::span<const TestDescriptor* const> cases, const CaseContext& context)
        : cases(cases), context(context) {}

    std::span<const TestDescriptor* const> cases;
    const CaseContext& context;
    std::atomic<std::size_t> next{0};
    EventQueue events;
};

// A failure that quotes a flood of child output stays readable and small; ordinary
// messages pass unchanged.
constexpr std::size_t longest_failure_message = 16 * 1024;

std::string bounded_failure_message(const std::string& message) {
    return text::keep_ends(message, longest_failure_message,
                           {"\n[... ", " bytes of the failure message omitted ...]\n"});
}

// What the sandboxes of a failed case held, after its message.
constexpr std::size_t longest_sandbox_report = 16 * 1024;

std::string with_sandboxes(std::string message, const std::string& sandboxes) {
    if (sandboxes.empty()) {
        return message;
    }
    return message + "\n\n" +
           text::keep_ends(sandboxes, longest_sandbox_report,
                           {"[... ", " bytes of the sandbox listing omitted ...]\n"});
}

// Runs one case with a context of its own, so that its child runs go to its own log
// and its sandboxes to its own record. What its runs left running is held until the
// case has ended; the sandboxes it kept are settled once it is judged.
CaseResult run_one(const TestDescriptor& test, const CaseContext& shared_context) {
    ChildRunLog child_runs;
    CaseContext context = shared_context;
    context.child_runs = &child_runs;
    context.sandboxes = std::make_shared<CaseSandboxes>(shared_context.keep_sandboxes_in);
    ScopedCaseContext installed(context);
    Clock::time_point start = Clock::now();
    std::optional<CaseFailure> failure;
    {
        CaseHoldings holdings;
        failure = run_case(test);
    }
    std::vector<ChildRunRecord> records = child_runs.take();
    if (failure) {
        failure->message = bounded_failure_message(failure->message);
    } else if (std::optional<std::string> crashed = crash_failure(records)) {
        failure = CaseFailure{std::move(*crashed), std::nullopt};
    }
    const std::string sandboxes =
        context.sandboxes->settle(failure && !context.stop.stop_requested(), test.name);
    if (failure) {
        failure->message = with_sandboxes(std::move(failure->message), sandboxes);
    }
    // Whatever a case ends with once the run was told to stop is what the stop did
    // to it: a body that returned early on the stop request passes nothing.
    const CaseStatus ended = context.stop.stop_requested() ? CaseStatus::cancelled
                             : failure                      ? CaseStatus::failed
                                                            : CaseStatus::passed;
    CaseResult result{&test,
                      ended,
                      std::move(failure),
                      std::nullopt,
                      Clock::now() - start,
                      {},
                      {}};
    result.child_runs = std::move(records);
    return result;
}

void work(SharedWork& shared) {
    while (!shared.context.stop.stop_requested()) {
        std::size_t index = shared.next.fetch_add(1);
        if (index >= shared.cases.size()) {
            break;
        }
        const TestDescriptor& test = *shared.cases[index];
        shared.events.push(Started{index, Clock::now()});
        CaseResult result = run_one(test, shared.context);
        shared.events.push(Finished{index, std::move(result)});
    }
    shared.events.push(WorkerExited{});
}

// Starts up to `wanted` workers; fewer when the system refuses more threads, as
// long as at least one runs.
std::vector<std::jthread> start_workers(std::size_t wanted, SharedWork& shared) {
    std::vector<std::jthread> workers;
    workers.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            workers.emplace_back([&shared] { work(shared); });
        } catch (const std::system_error&) {
            if (workers.empty()) {
                throw;
            }
            break;
        }
    }
    return workers;
}

// Tracks the running cases that have not yet had their long-run notice.
class LongRunWatch {
public:
    explicit LongRunWatch(Clock::duration after) : after_(after) {}

    void started(std::size_t index, Clock::time_point at) { deadlines_[index] = at + after_; }
    void ended(std::size_t index) { deadlines_.erase(index); }

    std::optional<Clock::time_point> next_deadline() const {
        auto earliest =
            std::min_element(deadlines_.begin(), deadlines_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (earliest == deadlines_.end()) {
            return std::nullopt;
        }
        return earliest->second;
    }

    // The cases whose deadline has passed, each given only once.
    std::vector<std::size_t> due(Clock::time_point now) {
        std::vector<std::size_t> indices;
        for (auto it = deadlines_.begin(); it != deadlines_.end();) {
            if (it->second <= now) {
                indices.push_back(it->first);
                it = deadlines_.erase(it);
            } else {
                ++it;
            }
        }
        return indices;
    }

private:
    Clock::duration after_;
    std::map<std::size_t, Clock::time_point> deadlines_;
};

// Reports the workers' events, on the calling thread, until every worker has exited.
class EventLoop {
public:
    EventLoop(std::span<const TestDescriptor* const> cases, Clock::duration notice_after,
              RunListener& listener)
        : cases_(cases), started_(cases.size(), false), watch_(notice_after), listener_(listener) {}

    void run(EventQueue& events, std::size_t workers) {
        std::size_t exited = 0;
        while (exited < workers) {
            for (Event& event : events.take(watch_.next_deadline())) {
                exited += handle(event) ? 1 : 0;
            }
            for (std::size_t index : watch_.due(Clock::now())) {
                listener_.case_running_long(*cases_[index]);
            }
        }
    }

    RunOutcome outcome() && {
        for (std::size_t i = 0; i < cases_.size(); ++i) {
            if (!started_[i]) {
                outcome_.not_started.push_back(cases_[i]);
            }
        }
        return std::move(outcome_);
    }

private:
    // True when the event says a worker has exited.
    bool handle(Event& event) {
        if (auto* begun = std::get_if<Started>(&event)) {
            started_[begun->index] = true;
            watch_.started(begun->index, begun->at);
            listener_.case_started(*cases_[begun->index]);
        } else if (auto* ended = std::get_if<Finished>(&event)) {
            watch_.ended(ended->index);
            listener_.case_finished(ended->result);
            outcome_.results.push_back(std::move(ended->result));
        }
        return std::holds_alternative<WorkerExited>(event);
    }

    std::span<const TestDescriptor* const> cases_;
    std::vector<bool> started_;
    LongRunWatch watch_;
    RunListener& listener_;
    RunOutcome outcome_;
};

}  // namespace

RunOutcome run_cases(std::span<const TestDescriptor* const> cases, const RunSettings& settings,
                     RunListener& listener) {
    EventLoop loop(cases, settings.long_run_notice_after, listener);
    if (!cases.empty()) {
        std::size_t wanted =
            settings.threads == 0 ? cases.size() : std::min(settings.threads, cases.size());
        SharedWork shared(cases, settings.context);
        std::vector<std::jthread> workers = start_workers(wanted, shared);
        loop.run(shared.events, workers.size());
    }
    return std::move(loop).outcome();
}

}  // namespace harness
