/*
 * Ends the background loops of one named agent or of each agent with a recorded wrapper pid. The
 * request is validated, the rookery resolved and the ids gathered; then each agent is stopped in
 * turn and its ready markers are removed. One agent's failure does not keep the others from being
 * tried, but it does decide the exit code.
 */
#include <system_error>
#include <vector>

#include "rook/data_home.hpp"
#include "rook/exit_codes.hpp"
#include "rook/live_agent.hpp"
#include "rook/psyche_layout.hpp"
#include "rook/rook_id.hpp"
#include "rook/wrapper_process.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// Agents whose perch records a background loop.
std::vector<std::string> recorded_agents(const fs::path& rookery) {
    std::vector<std::string> ids;
    std::error_code error;
    // The error_code overload turns a missing or unreadable rookery into an empty range, and --all
    // then succeeds with nothing to do.
    for (const fs::directory_entry& entry : fs::directory_iterator(rookery, error)) {
        const std::string id = entry.path().filename().string();
        if (id_problem(id)) {
            continue;
        }
        const Result<InfoRecord> info = read_info(perch_in(rookery, id));
        // An unreadable record is passed over like one without a wrapper pid, so one damaged perch
        // does not block --all.
        if (!failed(info) && std::get<InfoRecord>(info).wrapper_pid) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The result starts as true and changes only if end_process fails, so stopping an agent that is
// not running succeeds.
bool stop_agent(const fs::path& rookery, const std::string& id, Io io) {
    bool stopped = true;
    if (std::optional<pid_t> wrapper = running_wrapper_of(rookery, id)) {
        stopped = end_process(*wrapper);
        if (stopped) {
            io.out << "live agent " << id << " stopped" << std::endl;
        } else {
            io.err << "live stop: wrapper pid " << *wrapper << " of " << id << " did not end"
                   << std::endl;
        }
    } else {
        io.err << "live stop: " << id << " is not running" << std::endl;
    }
    // Both markers are removed even if no loop was found, which cleans up after one that died by
    // itself.
    clear_ready(psyche_perch(rookery, id));
    clear_ready(perch_in(rookery, id));
    return stopped;
}

// Once this passes, either all is set or the id is present and valid; run_live_stop depends on
// that when it dereferences the id.
std::optional<Error> stop_problem(const LiveStopRequest& request) {
    if (request.all) {
        return std::nullopt;
    }
    if (!request.id) {
        return Error{"give an agent id or --all"};
    }
    return id_problem(*request.id);
}

}  // namespace

int run_live_stop(const LiveStopRequest& request, const Invocation& invocation, Io io) {
    if (std::optional<Error> problem = stop_problem(request)) {
        io.err << "live stop: " << problem->message << std::endl;
        return exit_code::usage;
    }
    const Result<fs::path> rookery = rookery_of(invocation.environment);
    if (failed(rookery)) {
        io.err << "live stop: " << error_of(rookery).message << std::endl;
        return exit_code::failure;
    }
    const fs::path& place = std::get<fs::path>(rookery);
    const std::vector<std::string> ids =
        request.all ? recorded_agents(place) : std::vector<std::string>{*request.id};
    bool all_stopped = true;
    for (const std::string& id : ids) {
        // The call comes first in the expression because && would otherwise skip it after an
        // earlier failure.
        all_stopped = stop_agent(place, id, io) && all_stopped;
    }
    return all_stopped ? exit_code::ok : exit_code::failure;
}

}  // namespace rook
