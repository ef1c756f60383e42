// The perch store: one directory per agent under `<data home>/rookery`, holding an
// `inbox/` of message files, the record `info.json` and the marker `ready` that says
// a listener is waiting. Ids are validated by callers (see rook_id.hpp) before they
// become paths here.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "rook/error.hpp"
#include "rook/info_record.hpp"

namespace rook {

struct Perch {
    std::filesystem::path dir;

    std::filesystem::path inbox() const { return dir / "inbox"; }
    std::filesystem::path info_file() const { return dir / "info.json"; }
    std::filesystem::path ready_file() const { return dir / "ready"; }
};

std::filesystem::path rookery_path(const std::filesystem::path& data_home);

Perch perch_in(const std::filesystem::path& rookery, std::string_view id);

// A perch kept inside another one, under its `nested/` directory.
Perch nested_perch(const Perch& parent, std::string_view id);

// Creates the perch directory and its inbox; what is already there is kept.
std::optional<Error> lay_out(const Perch& perch);

// Removes every message file from the inbox.
std::optional<Error> empty_inbox(const Perch& perch);

std::optional<Error> write_info(const Perch& perch, const InfoRecord& info);

// An error when info.json is missing, unreadable or malformed.
Result<InfoRecord> read_info(const Perch& perch);

std::optional<Error> mark_ready(const Perch& perch);
void clear_ready(const Perch& perch);
bool is_ready(const Perch& perch);

// The listener currently holding the perch: it is marked ready and its record names
// a running process other than `self`.
std::optional<pid_t> holding_listener(const Perch& perch, pid_t self);

}  // namespace rook
