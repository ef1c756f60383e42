#include "rook/live_command.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "rook/child_process.hpp"
#include "rook/psyche_perch.hpp"
#include "rook/psyche_wrapper.hpp"
#include "rook/rookery.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// The psyche's id is derived from the agent's, and an id that passes does not by itself prove that
// the derived one does, so both are checked before the rookery is used.
Status start_ids(const LiveStartRequest& request) {
    if (Status agent = check_id(request.id); !agent) {
        return agent;
    }
    return check_id(psyche_id(request.id));
}

// The flat perch is moved before either directory is created, so the move does not meet a freshly
// made nested perch at its destination. The first error ends the sequence and what was done stays;
// lay_out accepts existing directories, so a later start can go over the same ground.
Status lay_out_perches(const fs::path& rookery, std::string_view id) {
    if (Status relocated = relocate_flat_psyche(rookery, id); !relocated) {
        return relocated;
    }
    if (Status agent = lay_out(perch_in(rookery, id)); !agent) {
        return agent;
    }
    return lay_out(psyche_perch(rookery, id));
}

WrapperRequest wrapper_for(const LiveStartRequest& request) {
    WrapperRequest wrapper;
    wrapper.id = request.id;
    // Only a missing period becomes 480; an explicit 0 is passed on as 0.
    wrapper.period = request.period.value_or(default_wrapper_period_seconds);
    wrapper.gen = 1;
    wrapper.session_name = request.id;
    wrapper.pulse_psyche = request.pulse_psyche;
    return wrapper;
}

Status record_wrapper(const fs::path& rookery, std::string_view id, platform::ProcessId wrapper,
                      const Invocation& invocation) {
    const std::string session = invocation.environment.session_id.value_or("");
    InfoRecord agent{std::string(id), utc_timestamp_now(), "live", std::nullopt, session, "live",
                     wrapper};
    InfoRecord psyche{psyche_id(id), agent.started, "poll", wrapper, session, "psyche", wrapper};
    if (Status written = write_info(perch_in(rookery, id), agent); !written) {
        return written;
    }
    const Perch psyche_place = psyche_perch(rookery, id);
    if (Status written = write_info(psyche_place, psyche); !written) {
        return written;
    }
    return mark_ready(psyche_place);
}

int start_failed(const Error& error, Io io) {
    io.err << "live start: " << error.message << std::endl;
    return exit_code::failure;
}

int start_agent(const fs::path& rookery, const LiveStartRequest& request,
                const Invocation& invocation, Io io) {
    if (const Status laid_out = lay_out_perches(rookery, request.id); !laid_out) {
        return start_failed(laid_out.error(), io);
    }
    if (!invocation.running_executable) {
        return start_failed(Error{"cannot tell where this executable lives"}, io);
    }
    const Result<platform::ProcessId> wrapper =
        spawn_detached(*invocation.running_executable, wrapper_arguments(wrapper_for(request)));
    if (!wrapper) {
        return start_failed(wrapper.error(), io);
    }
    const platform::ProcessId pid = wrapper.value();
    // Our own unreaped child until we exit, so its pid cannot be reused before this.
    platform::SystemResult<ProcessHandle> process = ProcessHandle::open(pid);
    if (!process || !await_wrapper_identity(*process, request.id, std::chrono::seconds(10))) {
        // A handle that cannot confirm the loop may refuse to signal it; being our
        // child, it is still this process.
        if (!process || !end_process(*process)) {
            (void)platform::kill_unwaited_child(pid);
        }
        return start_failed(Error{"the background loop of " + request.id + " did not come up"}, io);
    }
    if (const Status recorded = record_wrapper(rookery, request.id, pid, invocation); !recorded) {
        end_process(*process);
        return start_failed(recorded.error(), io);
    }
    io.out << "live agent " << request.id << " started (wrapper pid " << pid << ")" << std::endl;
    return exit_code::ok;
}

// With --all a given id is neither checked nor used. Without it an id is required, which is what
// lets run_live_stop dereference the optional.
Status stop_ids(const LiveStopRequest& request) {
    if (request.all) {
        return {};
    }
    if (!request.id) {
        return Error{"give an agent id or --all"};
    }
    return check_id(*request.id);
}

// Agents whose perch records a background loop.
std::vector<std::string> recorded_agents(const fs::path& rookery) {
    std::vector<std::string> ids;
    std::error_code error;
    // A rookery that cannot be opened gives an empty range instead of an exception, so the result
    // is then an empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(rookery, error)) {
        const std::string id = entry.path().filename().string();
        // Stray entries whose names are not valid ids are dropped before the name is turned into a
        // perch path.
        if (!check_id(id)) {
            continue;
        }
        const Result<InfoRecord> info = read_info(perch_in(rookery, id));
        if (info && info.value().wrapper_pid) {
            ids.push_back(id);
        }
    }
    return ids;
}

// False means that a running loop was found and did not end. An agent with no running loop is
// mentioned on standard error but still counts as stopped.
bool stop_agent(const fs::path& rookery, const std::string& id, Io io) {
    bool stopped = true;
    if (const std::optional<ProcessHandle> wrapper = running_wrapper_of(rookery, id)) {
        stopped = end_process(*wrapper);
        if (stopped) {
            io.out << "live agent " << id << " stopped" << std::endl;
        } else {
            io.err << "live stop: wrapper pid " << wrapper->pid() << " of " << id << " did not end"
                   << std::endl;
        }
    } else {
        io.err << "live stop: " << id << " is not running" << std::endl;
    }
    // Cleared whichever branch ran, so a loop that died by itself does not leave its perches
    // marked ready.
    clear_ready(psyche_perch(rookery, id));
    clear_ready(perch_in(rookery, id));
    return stopped;
}

}  // namespace

int run_live_start(const LiveStartRequest& request, const Invocation& invocation, Io io) {
    const Opening opening = open_rookery("live start", start_ids(request), invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    // Has to come before start_agent: record_wrapper overwrites the agent's record, and the pid of
    // the loop already running would be lost to `live stop`.
    if (const std::optional<ProcessHandle> running =
            running_wrapper_of(*opening.rookery, request.id)) {
        io.err << "live start: " << request.id << " is already running (wrapper pid "
               << running->pid() << ")" << std::endl;
        return exit_code::failure;
    }
    return start_agent(*opening.rookery, request, invocation, io);
}

int run_live_stop(const LiveStopRequest& request, const Invocation& invocation, Io io) {
    const Opening opening = open_rookery("live stop", stop_ids(request), invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    // The list is complete before the first stop, so markers are not removed from the rookery
    // while it is being scanned.
    const std::vector<std::string> ids =
        request.all ? recorded_agents(*opening.rookery) : std::vector<std::string>{*request.id};
    bool all_stopped = true;
    for (const std::string& id : ids) {
        // stop_agent stands left of && so that it runs for each id; the other way round, one
        // failure would skip the remaining agents. Results of false then true still give false.
        all_stopped = stop_agent(*opening.rookery, id, io) && all_stopped;
    }
    return all_stopped ? exit_code::ok : exit_code::failure;
}

}  // namespace rook
