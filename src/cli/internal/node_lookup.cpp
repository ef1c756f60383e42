/*
 * Resolves a typed name against one level's declarations by linear scan, yielding a pointer to the
 * declaration itself or null. Both option lookups pass a predicate to one shared search, which
 * tries the parser's built-in flags before the declared options, so a built-in wins any clash.
 */
#include "cli/internal/node_lookup.hpp"

namespace cli {

namespace {

using grammar::ArgumentDecl;

// True when `name` is the long form of `id` without its leading "--".
bool spells(std::string_view name, std::string_view id) {
    if (name.size() != id.size()) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        // An id `dry_run` matches a typed `dry-run` but not `dry_run`.
        if (name[i] != (id[i] == '_' ? '-' : id[i])) {
            return false;
        }
    }
    return true;
}

template <class Matches>
const ArgumentDecl* find_option(const Node& node, Matches&& matches) {
    if (matches(help_flag)) {
        return &help_flag;
    }
    if (&node == &root_node && matches(version_flag)) {
        return &version_flag;
    }
    for (const ArgumentDecl& decl : node.arguments) {
        if (decl.form == grammar::Form::named && matches(decl)) {
            return &decl;
        }
    }
    return nullptr;
}

}  // namespace

const Node* find_subcommand(const Node& node, std::string_view name) {
    for (const Node& sub : node.subcommands) {
        // Without the emptiness check, an empty name would match a subcommand that has no alias.
        if (sub.name == name || (!sub.alias.empty() && sub.alias == name)) {
            return &sub;
        }
    }
    // Checked after the loop, so a declared subcommand called `help` would take precedence.
    if (name == help_node.name && !node.subcommands.empty()) {
        return &help_node;
    }
    return nullptr;
}

const ArgumentDecl* find_long_option(const Node& node, std::string_view name) {
    return find_option(node, [&](const ArgumentDecl& decl) { return spells(name, decl.id); });
}

const ArgumentDecl* find_short_option(const Node& node, std::string_view letter) {
    return find_option(node, [&](const ArgumentDecl& decl) {
        return letter.size() == 1 && decl.short_name != '\0' && decl.short_name == letter.front();
    });
}

}  // namespace cli
