/*
 * Tells from a perch's files whether another process listens there, and polls that answer together
 * with a caller's condition until both hold, time runs out or a stop is requested.
 */
#include "handoff_contract/listener_claim.hpp"

#include <nlohmann/json.hpp>

#include "handoff_integration/file_ops.hpp"
#include "platform/this_process.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

bool claimed_by_listener(const std::filesystem::path& perch) {
    if (!handoff_integration::path_exists(perch / "ready")) {
        return false;
    }
    // With exceptions off, malformed JSON gives a discarded value, which is no object and so
    // counts as unclaimed.
    const nlohmann::json record =
        nlohmann::json::parse(support::read_file(perch / "info.json"), nullptr, false);
    if (!record.is_object() || !record.contains("pid") || !record.at("pid").is_number_integer()) {
        return false;
    }
    return record.at("pid").get<long long>() != static_cast<long long>(platform::this_process_id());
}

std::string await_claim(const std::stop_token& stop, const std::filesystem::path& perch,
                        std::chrono::milliseconds limit, const std::function<bool()>& also) {
    const auto claimed = [&] { return also() && claimed_by_listener(perch); };
    support::eventually([&] { return stop.stop_requested() || claimed(); }, limit);
    // Asked afresh because the wait also ends on a stop request, which alone proves no claim.
    if (!claimed()) {
        return "no listener claimed " + text::debug(perch) + " while the poll ran";
    }
    return {};
}

}  // namespace handoff_contract
