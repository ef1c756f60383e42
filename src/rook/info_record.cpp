/*
 * Converts between the perch record and its JSON text, and supplies the time format that its start
 * time uses. Parsing goes through the bounded parser and then picks members one by one, so one
 * unusable member does not spoil the others. Formatting keeps a fixed member order and leaves out
 * absent process ids.
 */
#include "rook/info_record.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>

#include <nlohmann/json.hpp>

#include "rook/bounded_json.hpp"
#include "rook/process_probe.hpp"

namespace rook {
namespace {

using nlohmann::json;

std::string text_member(const json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A value such as 12.0 or "12" is not an integer in JSON terms and reads as absent.
std::optional<pid_t> pid_member(const json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned values above the signed range (4294967295) are no process.
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    // The check above stops values that would turn negative in the conversion, such as
    // 18446744073709551615, which would become -1. A value like 4294967295 fits in 64 signed bits
    // and reaches as_process_id, which has the final say.
    return as_process_id(found->get<std::int64_t>());
}

}  // namespace

Result<InfoRecord> parse_info_record(std::string_view text) {
    const json record = parse_bounded_json(text);
    if (record.is_discarded() || !record.is_object()) {
        return Error{"info.json is not a JSON object"};
    }
    InfoRecord info;
    info.rook_id = text_member(record, "rook_id");
    info.started = text_member(record, "started");
    info.mode = text_member(record, "mode");
    info.pid = pid_member(record, "pid");
    info.session_id = text_member(record, "session_id");
    info.state = text_member(record, "state");
    info.wrapper_pid = pid_member(record, "wrapper_pid");
    return info;
}

std::string format_info_record(const InfoRecord& info) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["rook_id"] = info.rook_id;
    record["started"] = info.started;
    record["mode"] = info.mode;
    if (info.pid) {
        record["pid"] = *info.pid;
    }
    record["session_id"] = info.session_id;
    record["state"] = info.state;
    if (info.wrapper_pid) {
        record["wrapper_pid"] = *info.wrapper_pid;
    }
    // The -1 keeps everything on one line. Invalid UTF-8 is replaced, where the default handler
    // would throw.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string utc_timestamp_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    // The result is 20 characters, as in 2026-04-19T00:00:00Z, well within the buffer.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

}  // namespace rook
