// The perch record `info.json`: one compact JSON object saying who holds the perch.
// Reading is lenient about members (missing or mistyped text members read as empty,
// an unusable pid as absent) but refuses text that is not a JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/native.hpp"
#include "rook/result.hpp"

namespace rook {

struct InfoRecord {
    std::string rook_id;
    std::string started;  // UTC, e.g. 2026-04-19T00:00:00Z
    std::string mode;
    std::optional<platform::ProcessId> pid;  // the process that listens on the perch
    std::string session_id;
    std::string state;
    std::optional<platform::ProcessId> wrapper_pid;  // a live agent's background loop

    bool operator==(const InfoRecord&) const = default;
};

Result<InfoRecord> parse_info_record(std::string_view text);

std::string format_info_record(const InfoRecord& record);

std::string utc_timestamp_now();

}  // namespace rook
