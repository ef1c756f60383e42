#include "rook/bounded_json.hpp"

namespace rook {
namespace {

using Json = nlohmann::json;

Json malformed() {
    return Json(Json::value_t::discarded);
}

bool opens_container(Json::parse_event_t event) {
    return event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
}

}  // namespace

Json parse_bounded_json(std::string_view text) {
    // The parser takes a NUL byte for the end of the text, so whatever follows one
    // would be ignored: such text is malformed rather than read up to the NUL.
    if (text.find('\0') != std::string_view::npos) {
        return malformed();
    }
    // The parser tells the depth of each container as it opens it, the outermost at
    // 0; from the first one past the bound on, nothing more is built.
    bool too_deep = false;
    const Json::parser_callback_t bound = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        if (opens_container(event) && static_cast<std::size_t>(depth) >= max_json_depth) {
            too_deep = true;
        }
        return !too_deep;
    };
    Json value = Json::parse(text, bound, false);
    return too_deep ? malformed() : value;
}

}  // namespace rook
