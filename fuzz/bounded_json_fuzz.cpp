// The reader of JSON files that others may have written, against the plain parser:
// within the nesting bound and without a NUL byte both read the same value; deeper
// text and text with a NUL are never accepted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "rook/bounded_json.hpp"

namespace {

// Nesting of the parsed value: a scalar is 0, an array or object one more than its
// deepest member.
std::size_t depth_of(const nlohmann::json& value) {
    if (!value.is_structured()) {
        return 0;
    }
    std::size_t deepest = 0;
    for (const auto& member : value) {
        deepest = std::max(deepest, depth_of(member));
    }
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytes_of(data, size);
    const nlohmann::json bounded = rook::parse_bounded_json(text);
    if (text.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(bounded.is_discarded());
        return 0;
    }
    // The plain parser fails on ill-formed text before it nests without bound, since
    // it reads no deeper than the text goes.
    const nlohmann::json plain = nlohmann::json::parse(text, nullptr, false);
    if (plain.is_discarded()) {
        FUZZ_CHECK(bounded.is_discarded());
        return 0;
    }
    if (depth_of(plain) > rook::max_json_depth) {
        FUZZ_CHECK(bounded.is_discarded());
    } else {
        FUZZ_CHECK(!bounded.is_discarded());
        FUZZ_CHECK(bounded == plain);
    }
    return 0;
}
