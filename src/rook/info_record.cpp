#include "rook/info_record.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>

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

std::optional<platform::ProcessId> pid_member(const json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned values above the signed range (4294967295) are no process.
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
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
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto today = floor<days>(now);
    const year_month_day date(today);
    const hh_mm_ss time(now - today);
    char buffer[32];
    const int length = std::snprintf(
        buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()));
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace rook
