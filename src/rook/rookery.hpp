// The rookery: one perch directory per agent under `<data home>/rookery`, holding an
// `inbox/` of message files, the record `info.json` and the marker `ready` that says
// a listener is waiting. Agent ids name those directories, so an id must stay a
// single plain path component: letters, digits, '-', '_' and '.', not starting with
// '.', at most 64 bytes; anything else ("..", "a/b", "", control characters) is
// refused before it becomes a path here. Commands that name agents open the rookery
// through open_rookery, which checks their ids first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/native.hpp"
#include "rook/info_record.hpp"
#include "rook/invocation.hpp"
#include "rook/result.hpp"

namespace rook {

inline constexpr std::size_t max_id_length = 64;

// Fails, saying why, when `id` is not an acceptable agent id.
Status check_id(std::string_view id);

std::filesystem::path rookery_path(const std::filesystem::path& data_home);

// The rookery of this invocation's data home, or why there is none. A data home
// that belongs to another user is refused: its owner could read and forge messages.
Result<std::filesystem::path> rookery_of(const Environment& environment);

// Where a command that names agents works, or the exit code it ends with.
struct Opening {
    std::optional<std::filesystem::path> rookery;  // set when the command goes on
    int exit_code = exit_code::ok;                 // otherwise
};

// The opening those commands share: `ids` is the command's check of the ids it was
// given; its failure is a usage error (exit 2). A missing data home ends the
// command with exit 1. Either is reported as "<command>: <why>" on standard error.
Opening open_rookery(std::string_view command, const Status& ids, const Invocation& invocation,
                     Io io);

struct Perch {
    std::filesystem::path dir;

    std::filesystem::path inbox() const { return dir / "inbox"; }
    std::filesystem::path info_file() const { return dir / "info.json"; }
    std::filesystem::path ready_file() const { return dir / "ready"; }
};

Perch perch_in(const std::filesystem::path& rookery, std::string_view id);

// A perch kept inside another one, under its `nested/` directory.
Perch nested_perch(const Perch& parent, std::string_view id);

// Creates the perch directory and its inbox, private to their owner; what is
// already there is kept.
Status lay_out(const Perch& perch);

Status write_info(const Perch& perch, const InfoRecord& info);

// An error when info.json is missing, unreadable or malformed.
Result<InfoRecord> read_info(const Perch& perch);

Status mark_ready(const Perch& perch);
void clear_ready(const Perch& perch);
bool is_ready(const Perch& perch);

// The listener currently holding the perch: it is marked ready and its record names
// a running process other than `self`.
std::optional<platform::ProcessId> holding_listener(const Perch& perch,
                                                   platform::ProcessId self);

}  // namespace rook
