// Perch directories: the per-agent directories of the program under test under
// home/.bix/rookery, laid out as if a listener with that id were running in this
// very process (whose id the record names), so the duplicate guard sees it held.
#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

namespace handoff_integration {

// The one-line info.json of a listener perch; `agent_id` is inserted unescaped.
std::string info_record(std::string_view agent_id, long pid);

// Creates home/.bix/rookery/<agent_id> with an empty inbox directory, an empty
// ready file and an info.json naming this process; returns the perch directory.
// Failures are reported at `where`.
std::filesystem::path make_perch(const std::filesystem::path& home, std::string_view agent_id,
                                 std::source_location where = std::source_location::current());

}  // namespace handoff_integration
