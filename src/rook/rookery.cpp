#include "rook/rookery.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/file_checks.hpp"
#include "rook/file_io.hpp"
#include "rook/printable.hpp"
#include "rook/process_probe.hpp"
#include "text/debug_repr.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

bool allowed_in_id(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

Error refused(std::string_view id, std::string_view why) {
    return Error{"invalid agent id " + text::quoted(id) + ": " + std::string(why)};
}

// Whoever owns the data home can read and rewrite every inbox in it.
Status check_owner(const fs::path& data_home) {
    const platform::SystemResult<platform::Ownership> owned = platform::ownership_of(data_home);
    if (!owned || owned->by_caller) {
        return {};
    }
    return Error{"the data home " + printable(data_home.string()) + " belongs to another user (" +
                 owned->owner + "); refusing to use it"};
}

}  // namespace

Status check_id(std::string_view id) {
    // The empty case has to be settled before front() is called below, which is undefined on an
    // empty view.
    if (id.empty()) {
        return refused(id, "it is empty");
    }
    if (id.size() > max_id_length) {
        return refused(id, "it is longer than " + std::to_string(max_id_length) + " bytes");
    }
    // A leading dot would allow "." and ".." and hide the perch from listings.
    if (id.front() == '.') {
        return refused(id, "it must not start with '.'");
    }
    // The slash is not in the allowed set, so an accepted id cannot add a directory level.
    if (!std::all_of(id.begin(), id.end(), allowed_in_id)) {
        return refused(id, "only letters, digits, '-', '_' and '.' are allowed");
    }
    return {};
}

fs::path rookery_path(const fs::path& data_home) {
    return data_home / "rookery";
}

Result<fs::path> rookery_of(const Environment& environment) {
    if (!environment.data_home) {
        return Error{"no data home: set BIX_HOME, HOME or USERPROFILE"};
    }
    if (Status owned = check_owner(*environment.data_home); !owned) {
        return owned.error();
    }
    return rookery_path(*environment.data_home);
}

Opening open_rookery(std::string_view command, const Status& ids, const Invocation& invocation,
                     Io io) {
    // Ids are judged before the data home, so a bad id gives the usage exit code even when there
    // is no data home either.
    if (!ids) {
        io.err << command << ": " << ids.error().message << std::endl;
        return {std::nullopt, exit_code::usage};
    }
    Result<fs::path> rookery = rookery_of(invocation.environment);
    if (!rookery) {
        io.err << command << ": " << rookery.error().message << std::endl;
        return {std::nullopt, exit_code::failure};
    }
    return {std::move(rookery).value(), exit_code::ok};
}

Perch perch_in(const fs::path& rookery, std::string_view id) {
    // Joining an absolute path would discard the rookery part, so the id must have passed check_id
    // before it gets here.
    return Perch{rookery / id};
}

Perch nested_perch(const Perch& parent, std::string_view id) {
    return Perch{parent.dir / "nested" / id};
}

Status lay_out(const Perch& perch) {
    // Creating the inbox creates the perch directory too, as its parent.
    return create_private_directories(perch.inbox());
}

Status write_info(const Perch& perch, const InfoRecord& info) {
    return write_file_atomically(perch.info_file(), format_info_record(info));
}

Result<InfoRecord> read_info(const Perch& perch) {
    const std::optional<std::string> text = read_file(perch.info_file(), max_record_size);
    if (!text) {
        return Error{"cannot read " + printable(perch.info_file().string())};
    }
    Result<InfoRecord> info = parse_info_record(*text);
    if (!info) {
        return Error{printable(perch.info_file().string()) + ": " + info.error().message,
                     info.error().code};
    }
    return info;
}

Status mark_ready(const Perch& perch) {
    // Only the existence of the file counts, as is_ready shows, so it is written empty.
    return write_file_atomically(perch.ready_file(), "");
}

void clear_ready(const Perch& perch) {
    // Errors are dropped, so clearing a perch that has no marker does nothing.
    std::error_code ignored;
    fs::remove(perch.ready_file(), ignored);
}

bool is_ready(const Perch& perch) {
    std::error_code error;
    return fs::exists(perch.ready_file(), error);
}

std::optional<platform::ProcessId> holding_listener(const Perch& perch,
                                                   platform::ProcessId self) {
    if (!is_ready(perch)) {
        return std::nullopt;
    }
    const Result<InfoRecord> info = read_info(perch);
    if (!info) {
        return std::nullopt;
    }
    const std::optional<platform::ProcessId> pid = info.value().pid;
    if (!pid || *pid == self || !is_running(*pid)) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace rook
