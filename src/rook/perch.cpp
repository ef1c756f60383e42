/*
 * Maps ids to perch directories and reads and writes what they hold. The ready marker and the info
 * record work together: the marker says that someone listens, the record says who, and
 * holding_listener believes neither without the other and a running process. Filesystem failures
 * come back as errors with the path in the message, except where a caller only needs a yes or no.
 */
#include "rook/perch.hpp"

#include <fstream>
#include <system_error>

#include "rook/file_io.hpp"
#include "rook/process_probe.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

Error file_error(std::string_view what, const fs::path& path, const std::error_code& error) {
    return Error{std::string(what) + " " + path.string() + ": " + error.message()};
}

}  // namespace

fs::path rookery_path(const fs::path& data_home) {
    return data_home / "rookery";
}

// Joining does not confine the id: an absolute one such as `/x` would replace the rookery
// altogether, hence the need for callers to validate it.
Perch perch_in(const fs::path& rookery, std::string_view id) {
    return Perch{rookery / id};
}

Perch nested_perch(const Perch& parent, std::string_view id) {
    return Perch{parent.dir / "nested" / id};
}

std::optional<Error> lay_out(const Perch& perch) {
    std::error_code error;
    // Creating the inbox creates the perch directory above it too, and directories that already
    // exist are not an error.
    fs::create_directories(perch.inbox(), error);
    if (error) {
        return file_error("cannot create", perch.inbox(), error);
    }
    return std::nullopt;
}

std::optional<Error> empty_inbox(const Perch& perch) {
    std::error_code error;
    // If the inbox cannot be opened, the loop body does not run and the error is reported after
    // it. Each removal has its own code, so the two kinds of failure stay apart.
    for (const fs::directory_entry& entry : fs::directory_iterator(perch.inbox(), error)) {
        std::error_code removal;
        fs::remove_all(entry.path(), removal);
        if (removal) {
            return file_error("cannot remove", entry.path(), removal);
        }
    }
    if (error) {
        return file_error("cannot read", perch.inbox(), error);
    }
    return std::nullopt;
}

std::optional<Error> write_info(const Perch& perch, const InfoRecord& info) {
    return write_file_atomically(perch.info_file(), format_info_record(info));
}

Result<InfoRecord> read_info(const Perch& perch) {
    const std::optional<std::string> text = read_file(perch.info_file());
    if (!text) {
        return Error{"cannot read " + perch.info_file().string()};
    }
    Result<InfoRecord> info = parse_info_record(*text);
    if (failed(info)) {
        // The parser sees only text, so the path is added here to tell which record is malformed.
        return Error{perch.info_file().string() + ": " + error_of(info).message};
    }
    return info;
}

std::optional<Error> mark_ready(const Perch& perch) {
    // Opening the file is enough to create it; its existence is the signal and nothing is written
    // to it.
    std::ofstream ready(perch.ready_file(), std::ios::trunc);
    if (!ready) {
        // A stream does not say why it failed to open, so a general I/O error stands in for the
        // cause.
        return file_error("cannot create", perch.ready_file(),
                          std::make_error_code(std::errc::io_error));
    }
    return std::nullopt;
}

void clear_ready(const Perch& perch) {
    // A marker that is already gone is no failure, and other errors are dropped too.
    std::error_code ignored;
    fs::remove(perch.ready_file(), ignored);
}

bool is_ready(const Perch& perch) {
    std::error_code error;
    // A failed check gives false, so a perch that cannot be examined counts as not ready.
    return fs::exists(perch.ready_file(), error);
}

// Each missing piece of evidence means that nobody holds the perch: no marker, no readable record,
// no pid, or a dead process. A record that names pid 4200 does not block process 4200 itself.
std::optional<pid_t> holding_listener(const Perch& perch, pid_t self) {
    if (!is_ready(perch)) {
        return std::nullopt;
    }
    const Result<InfoRecord> info = read_info(perch);
    if (failed(info)) {
        return std::nullopt;
    }
    const std::optional<pid_t> pid = std::get<InfoRecord>(info).pid;
    if (!pid || *pid == self || !is_running(*pid)) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace rook
