/*
 * Derives the spellings of an argument from its declared id, so "session_id" becomes
 * "--session-id" when named and "SESSION_ID" when positional.
 */
#include "cli/internal/argument_names.hpp"

namespace cli {

std::string long_form(std::string_view id) {
    std::string out = "--";
    for (const char c : id) {
        out += c == '_' ? '-' : c;
    }
    return out;
}

std::string value_name(std::string_view id) {
    std::string out(id);
    for (char& c : out) {
        // Only ASCII letters change; digits and underscores stay, whatever the locale.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string display_name(const grammar::ArgumentDecl& decl) {
    return decl.form == grammar::Form::named ? long_form(decl.id) : value_name(decl.id);
}

}  // namespace cli
