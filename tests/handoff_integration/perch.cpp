/*
 * Builds on disk the perch that a running listener would leave behind. The record carries the pid
 * of the test process itself, so it names a live process for as long as the case runs.
 */
#include "handoff_integration/perch.hpp"

#include <unistd.h>

#include "handoff_integration/file_ops.hpp"

namespace handoff_integration {

std::string info_record(std::string_view agent_id, long pid) {
    return R"({"rook_id":")" + std::string(agent_id) +
           R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" + std::to_string(pid) +
           R"(,"session_id":"test","state":"listener"})";
}

std::filesystem::path make_perch(const std::filesystem::path& home, std::string_view agent_id,
                                 std::source_location where) {
    const std::filesystem::path perch = home / ".bix" / "rookery" / agent_id;
    // The inbox comes first because creating it also brings the perch directory into being, which
    // the two files below are written into.
    make_directories(perch / "inbox", where);
    write_file(perch / "ready", "", where);
    write_file(perch / "info.json", info_record(agent_id, static_cast<long>(::getpid())), where);
    return perch;
}

}  // namespace handoff_integration
