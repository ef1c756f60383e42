// `list` and `whoami`. A perch is online when it is marked ready and its record names
// a running process. `list` writes one `ONLINE:<id>` or `OFFLINE:<id>` line per perch
// (nested perches included); with nothing online and no --all it says so on standard
// error and still succeeds. `whoami` names the online perches whose record carries
// this session's id, taken from ROOK_SESSION_ID; it fails when that is unset or no
// perch matches.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "rook/invocation.hpp"

namespace rook {

inline constexpr std::string_view no_online_listeners_hint =
    "No online listeners. Pass --all to include offline.";

struct ListRequest {
    bool all = false;
    bool offline = false;
};

struct PerchSummary {
    std::string id;
    bool online = false;
    std::string session_id;

    bool operator==(const PerchSummary&) const = default;
};

// Every perch in the rookery, sorted by path; missing rookery: none.
std::vector<PerchSummary> survey_rookery(const std::filesystem::path& rookery);

int run_list(const ListRequest& request, const Invocation& invocation, Io io);
int run_whoami(const Invocation& invocation, Io io);

}  // namespace rook
