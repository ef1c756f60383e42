/*
 * Surveys the perches under a rookery and answers two questions from the result: which are online,
 * and which belong to this session. Both commands open the rookery, take the same survey and
 * filter it. State is read from disk on each run, and a perch without a readable record is shown
 * as offline instead of stopping the survey.
 */
#include "rook/listing.hpp"

#include <algorithm>
#include <system_error>

#include "rook/invocation.hpp"
#include "rook/printable.hpp"
#include "rook/process_probe.hpp"
#include "rook/rookery.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// Real directories with valid ids only: a link could point out of the rookery.
std::vector<fs::path> perch_dirs_in(const fs::path& dir) {
    std::vector<fs::path> dirs;
    std::error_code error;
    // A directory that is missing or cannot be opened yields no entries, which is the normal case
    // for a perch without nested ones.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        std::error_code status_error;
        // The separate link test is needed because is_directory follows links.
        if (entry.is_directory(status_error) && !entry.is_symlink(status_error) &&
            check_id(entry.path().filename().string())) {
            dirs.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order; sorting keeps the output stable.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

PerchSummary summarise(const fs::path& dir) {
    const Perch perch{dir};
    PerchSummary summary{dir.filename().string(), false, ""};
    const Result<InfoRecord> info = read_info(perch);
    if (info) {
        const InfoRecord& record = info.value();
        // A marker alone is not enough, since a killed listener leaves it behind; the recorded
        // process must also be running.
        summary.online = is_ready(perch) && record.pid && is_running(*record.pid);
        summary.session_id = record.session_id;
    }
    return summary;
}

// The offline choice takes precedence over all. With neither set, just the online perches pass.
bool wanted(const PerchSummary& perch, const ListRequest& request) {
    if (request.offline) {
        return !perch.online;
    }
    return perch.online || request.all;
}

}  // namespace

std::vector<PerchSummary> survey_rookery(const fs::path& rookery) {
    std::vector<PerchSummary> perches;
    for (const fs::path& dir : perch_dirs_in(rookery)) {
        perches.push_back(summarise(dir));
        // Nesting is followed one level deep. Nested perches come right after their parent, so a,
        // a's nested ones, then b.
        for (const fs::path& nested : perch_dirs_in(dir / "nested")) {
            perches.push_back(summarise(nested));
        }
    }
    return perches;
}

int run_list(const ListRequest& request, const Invocation& invocation, Io io) {
    const Opening opening = open_rookery("list", Status{}, invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    bool any_online = false;
    for (const PerchSummary& perch : survey_rookery(*opening.rookery)) {
        // Noted before the filter, so it tells of the whole rookery and not just of what is
        // printed.
        any_online = any_online || perch.online;
        if (wanted(perch, request)) {
            io.out << (perch.online ? "ONLINE:" : "OFFLINE:") << perch.id << '\n';
        }
    }
    io.out.flush();
    // The hint goes to the error stream, so standard output holds only perch lines, and an empty
    // list still exits with ok.
    if (!any_online && !request.all && !request.offline) {
        io.err << no_online_listeners_hint << std::endl;
    }
    return exit_code::ok;
}

int run_whoami(const Invocation& invocation, Io io) {
    // Checked before the rookery is opened, as without a session there is nothing to match.
    const std::optional<std::string>& session = invocation.environment.session_id;
    if (!session) {
        io.err << "whoami: this session is unknown (" << session_id_variable << " is not set)"
               << std::endl;
        return exit_code::failure;
    }
    const Opening opening = open_rookery("whoami", Status{}, invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    bool found = false;
    for (const PerchSummary& perch : survey_rookery(*opening.rookery)) {
        // The search goes on after a match, so a session that holds several online perches gets
        // one line for each.
        if (perch.online && perch.session_id == *session) {
            io.out << perch.id << std::endl;
            found = true;
        }
    }
    if (!found) {
        io.err << "whoami: no online perch belongs to session " << printable(*session) << std::endl;
        return exit_code::failure;
    }
    return exit_code::ok;
}

}  // namespace rook
