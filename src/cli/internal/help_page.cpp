/*
 * Builds help pages and usage lines by appending to one string. The last node of the path supplies
 * the about text, arguments and subcommands, while the nodes before it lend only their names to
 * the usage line. A path must hold at least one node, because its last element is read without a
 * check. A path of length one is the top level, which gets the version entry and a bracketed
 * subcommand.
 */
#include "cli/internal/help_page.hpp"

#include <string_view>

#include "cli/internal/argument_names.hpp"

namespace cli {

namespace {

using grammar::Absence;
using grammar::ArgumentDecl;
using grammar::Form;
using grammar::ValueType;

// Includes the two leading spaces, so a name of at most 27 bytes shares its line with the help
// text.
constexpr std::size_t name_column = 30;

bool is_top_level(NodePath path) {
    return path.size() == 1;
}

// One entry of a listing: the name in a column of its own, then the help
// text, on a line of its own when the name fills the column.
void add_entry(std::string& out, std::string_view name, std::string_view help) {
    const std::size_t start = out.size();
    out += "  ";
    out += name;
    const std::size_t width = out.size() - start;
    // The strict comparison leaves at least one space before the help: a 27-byte name gives width
    // 29 and one space, a 28-byte name gives 30 and moves the help to the next line.
    if (width < name_column) {
        out.append(name_column - width, ' ');
    } else if (!help.empty()) {
        out += '\n';
        out.append(name_column, ' ');
    }
    out += help;
    out += '\n';
}

// The other named argument of the same command that `decl` may not be given with.
std::string_view excluded_by(const Node& node, const ArgumentDecl& decl) {
    // An exclusion may be declared on just one of the two arguments, so without its own entry the
    // siblings are searched for one that points back. Both entries then show it.
    if (!decl.excludes.empty()) {
        return decl.excludes;
    }
    for (const ArgumentDecl& other : node.arguments) {
        if (other.excludes == decl.id) {
            return other.id;
        }
    }
    return {};
}

std::string option_entry_name(const Node& node, const ArgumentDecl& decl) {
    std::string name;
    if (decl.short_name != '\0') {
        name = std::string{'-', decl.short_name, ','};
    }
    name += long_form(decl.id);
    if (decl.type != ValueType::flag) {
        name += " " + value_name(decl.id);
    }
    // A flag can have a default as well, but it takes no value on the command line, so none is
    // listed.
    if (decl.absence == Absence::defaulted && decl.type != ValueType::flag) {
        name += "=" + std::string(decl.default_value);
    }
    if (const std::string_view other = excluded_by(node, decl); !other.empty()) {
        name += " Excludes: " + long_form(other);
    }
    return name;
}

std::string positional_entry_name(const ArgumentDecl& decl) {
    std::string name = value_name(decl.id);
    if (decl.absence == Absence::defaulted) {
        name += "=" + std::string(decl.default_value);
    }
    if (decl.type == ValueType::text_list) {
        name += " ...";
    }
    if (decl.absence == Absence::required) {
        name += " REQUIRED";
    }
    return name;
}

std::string positional_usage(const ArgumentDecl& decl) {
    std::string usage = value_name(decl.id);
    if (decl.type == ValueType::text_list) {
        usage += "...";
    }
    // A required list reads as its value name plus "...", an optional one has brackets around
    // both.
    return decl.absence == Absence::required ? usage : "[" + usage + "]";
}

void add_positionals(std::string& out, const Node& node) {
    bool first = true;
    for (const ArgumentDecl& decl : node.arguments) {
        if (decl.form == Form::positional) {
            out += first ? "\nPositionals:\n" : "";
            first = false;
            add_entry(out, positional_entry_name(decl), decl.help);
        }
    }
}

void add_options(std::string& out, NodePath path) {
    const Node& node = *path.back();
    out += "\nOptions:\n";
    // The built-in flags are not in the node's arguments, so they are added by hand, and the
    // heading is never left without an entry.
    add_entry(out, "-h,--help", help_flag.help);
    if (is_top_level(path)) {
        add_entry(out, "-V,--version", version_flag.help);
    }
    for (const ArgumentDecl& decl : node.arguments) {
        if (decl.form == Form::named) {
            add_entry(out, option_entry_name(node, decl), decl.help);
        }
    }
}

void add_subcommands(std::string& out, const Node& node) {
    if (node.subcommands.empty()) {
        return;
    }
    out += "\nSubcommands:\n";
    for (const Node& sub : node.subcommands) {
        if (!sub.hidden) {
            add_entry(out, sub.name, sub.about);
        }
    }
    add_entry(out, help_node.name, help_node.about);
}

}  // namespace

std::string command_path(NodePath path) {
    std::string out;
    for (const Node* node : path) {
        out += out.empty() ? "" : " ";
        out += node->name;
    }
    return out;
}

std::string usage_line(NodePath path) {
    const Node& node = *path.back();
    std::string out = "Usage: " + command_path(path) + " [OPTIONS]";
    for (const ArgumentDecl& decl : node.arguments) {
        if (decl.form == Form::positional) {
            out += " " + positional_usage(decl);
        }
    }
    if (!node.subcommands.empty()) {
        out += is_top_level(path) ? " [SUBCOMMAND]" : " SUBCOMMAND";
    }
    return out + "\n";
}

std::string help_page_text(NodePath path) {
    const Node& node = *path.back();
    std::string out(node.about);
    // The usage line ends in a newline and each section starts with one, which puts a blank line
    // between them.
    out += "\n" + usage_line(path);
    add_positionals(out, node);
    add_options(out, path);
    add_subcommands(out, node);
    return out + "\n";
}

}  // namespace cli
