// Where a live agent's psyche perch lives: nested in the agent's perch as
// `rookery/<id>/nested/<id>-psyche`. Older versions kept it flat beside the agent as
// `rookery/<id>-psyche`; such a perch is moved into the nested place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rook/result.hpp"
#include "rook/rookery.hpp"

namespace rook {

std::string psyche_id(std::string_view agent_id);

Perch psyche_perch(const std::filesystem::path& rookery, std::string_view agent_id);

std::filesystem::path flat_psyche_dir(const std::filesystem::path& rookery,
                                      std::string_view agent_id);

// Moves a flat psyche perch, with everything in it, to the nested place; afterwards
// the flat directory is gone. When both exist, the nested entries win and the flat
// ones that do not clash are carried over, so no queued message is dropped. Nothing
// to do when there is no flat perch; a symbolic link there is refused, not followed.
Status relocate_flat_psyche(const std::filesystem::path& rookery, std::string_view agent_id);

}  // namespace rook
