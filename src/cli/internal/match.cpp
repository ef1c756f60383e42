/*
 * Reads the words from left to right and turns them into a parse tree, or into a stop that carries
 * an error kind, a message and the command path. Each token goes to the innermost level, and
 * choosing a subcommand pushes a new one, so later options belong to that subcommand. A step
 * returns empty to continue or a stop to end the whole match. An option still waiting for its
 * value, an open list and a seen "--" carry over between tokens and change how the next is read.
 * Checks on whole levels wait until the words run out.
 */
#include "cli/internal/match.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/internal/argument_names.hpp"
#include "cli/internal/error_messages.hpp"
#include "cli/internal/level_state.hpp"
#include "cli/internal/node_lookup.hpp"
#include "cli/internal/value_checks.hpp"

namespace cli {

namespace {

using grammar::ArgumentDecl;
using grammar::ValueType;

using Step = std::optional<MatchStop>;

// A lone "-" is too short to count, so it is read as an ordinary word or value.
bool is_option_like(std::string_view token) {
    return token.size() > 1 && token.front() == '-';
}

// The bytes of the character that starts `text`.
std::size_t character_length(std::string_view text) {
    std::size_t length = 1;
    // In UTF-8 a byte from 0xC0 up starts a longer character and its continuation bytes look like
    // 10xxxxxx. The bytes C3 A9 give length 2, so an error message shows the whole character. The
    // text must not be empty.
    if (static_cast<unsigned char>(text.front()) >= 0xC0) {
        while (length < text.size() && length < 4 &&
               (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            ++length;
        }
    }
    return length;
}

class Matcher {
  public:
    explicit Matcher(std::span<const std::string> words) : words_(words) {
        // The first level points into this object's own result_, so a Matcher must stay where it
        // was built while it runs.
        levels_.push_back(LevelState{&root_node, &result_});
    }

    std::variant<ParseTree, MatchStop> run() {
        while (at_ < words_.size()) {
            // The index moves on before the token is handled, so a help request starts reading at
            // the word after `help`.
            if (Step stop = take(words_[at_++])) {
                return std::move(*stop);
            }
        }
        if (Step stop = finish()) {
            return std::move(*stop);
        }
        return std::move(result_);
    }

  private:
    Step take(std::string_view token) {
        // From here on even "--help" is plain text. No option can be pending at this point, since
        // a list starts and "--" is accepted only when none is.
        if (list_ != nullptr || options_ended_) {
            return word(token);
        }
        if (token == "--") {
            return end_options();
        }
        if (!is_option_like(token)) {
            // The pending option is cleared as it takes its value, so the following word is free
            // again.
            return pending_ != nullptr ? value(*std::exchange(pending_, nullptr), token)
                                       : word(token);
        }
        return token.starts_with("--") ? long_option(token) : short_options(token);
    }

    Step end_options() {
        if (pending_ != nullptr) {
            return missing_value();
        }
        options_ended_ = true;
        return {};
    }

    Step long_option(std::string_view token) {
        const std::string_view body = token.substr(2);
        const std::size_t equals = body.find('=');
        // Without "=" the position is npos and the name is the whole body. "--name=" attaches an
        // empty value, which differs from attaching none.
        const std::string_view name = body.substr(0, equals);
        const ArgumentDecl* decl = find_long_option(*levels_.back().node, name);
        // An unknown option is reported ahead of the earlier option's missing value.
        if (decl == nullptr) {
            return fault(ErrorKind::unknown_argument, error_message::unexpected(token));
        }
        if (pending_ != nullptr) {
            return missing_value();
        }
        return option(*decl, equals == std::string_view::npos
                                 ? std::nullopt
                                 : std::optional(body.substr(equals + 1)));
    }

    Step short_options(std::string_view token) {
        // Walks a cluster of letters. If v is a flag and n takes a value, "-vn5" sets v, then
        // gives n the rest, "5"; "-n=5" gives the same value because one "=" is dropped. An option
        // with a value always ends the token.
        for (std::size_t at = 1; at < token.size();) {
            const std::string_view letter = token.substr(at, character_length(token.substr(at)));
            const ArgumentDecl* decl = find_short_option(*levels_.back().node, letter);
            if (decl == nullptr) {
                return fault(ErrorKind::unknown_argument,
                             error_message::unexpected("-" + std::string(letter)));
            }
            // Can only stem from an earlier token, because an option that takes a value returns
            // from this loop.
            if (pending_ != nullptr) {
                return missing_value();
            }
            at += letter.size();
            const std::string_view rest = token.substr(at);
            if (decl->type != ValueType::flag) {
                return option(*decl,
                              rest.empty()
                                  ? std::nullopt
                                  : std::optional(rest.starts_with('=') ? rest.substr(1) : rest));
            }
            // A flag followed by "=" is given a value, which is a fault.
            if (Step stop = option(
                    *decl, rest.starts_with('=') ? std::optional(rest.substr(1)) : std::nullopt)) {
                return stop;
            }
        }
        return {};
    }

    Step option(const ArgumentDecl& decl, std::optional<std::string_view> attached) {
        if (decl.type == ValueType::flag) {
            if (attached) {
                return fault(ErrorKind::too_many_values, error_message::flag_with_value(decl));
            }
            // The built-in flags are told apart by address. They stop the match at once, so the
            // rest of the line is not read and missing arguments go unreported.
            if (&decl == &help_flag) {
                return MatchStop{ErrorKind::display_help, {}, path()};
            }
            if (&decl == &version_flag) {
                return MatchStop{ErrorKind::display_version, {}, path()};
            }
        }
        if (!levels_.back().give(decl)) {
            return fault(ErrorKind::argument_conflict,
                         error_message::given_twice(long_form(decl.id)));
        }
        if (decl.type == ValueType::flag) {
            return {};
        }
        if (attached) {
            return value(decl, *attached);
        }
        pending_ = &decl;
        return {};
    }

    Step word(std::string_view token) {
        if (list_ != nullptr) {
            return value(*list_, token);
        }
        LevelState& level = levels_.back();
        // After "--" a word is no longer taken as a subcommand name but goes to the positionals.
        if (!level.node->subcommands.empty() && !options_ended_) {
            return choose(token);
        }
        const ArgumentDecl* decl = level.next_positional();
        if (decl == nullptr) {
            return fault(ErrorKind::unknown_argument, error_message::unexpected(token));
        }
        // Once set, the list takes every remaining token, including those that start with a dash.
        if (decl->type == ValueType::text_list) {
            list_ = decl;
        }
        return value(*decl, token);
    }

    Step choose(std::string_view name) {
        const Node* sub = find_subcommand(*levels_.back().node, name);
        if (sub == &help_node) {
            return help_request();
        }
        if (sub == nullptr) {
            return fault(ErrorKind::unrecognized_subcommand,
                         error_message::unrecognized_subcommand(name));
        }
        // The new level is built before the vector grows, and it holds pointers to trees that do
        // not live in the vector, so reallocation does no harm.
        levels_.push_back(levels_.back().enter(*sub));
        return {};
    }

    // Every word after `help` names a subcommand one level further down.
    Step help_request() {
        // Starts from the current level, so `help` below a subcommand looks up names relative to
        // it. This path always ends the match, either with a page or with an unknown topic.
        std::vector<const Node*> topic = path();
        while (at_ < words_.size()) {
            const std::string_view name = words_[at_++];
            const Node* sub = find_subcommand(*topic.back(), name);
            if (sub == nullptr) {
                return MatchStop{ErrorKind::unrecognized_subcommand,
                                 error_message::unrecognized_help_topic(name), topic};
            }
            topic.push_back(sub);
        }
        return MatchStop{ErrorKind::display_help, {}, topic};
    }

    Step value(const ArgumentDecl& decl, std::string_view text) {
        // The value is checked before it is stored, so a rejected one never reaches the tree.
        if (std::optional<ValueFault> problem = check_value(decl, text)) {
            return fault(problem->kind, std::move(problem->message));
        }
        levels_.back().add_value(decl, text);
        return {};
    }

    Step missing_value() const {
        return fault(ErrorKind::wrong_number_of_values, error_message::missing_value(*pending_));
    }

    // The faults of the whole line, level by level from the top.
    Step finish() {
        if (pending_ != nullptr) {
            return missing_value();
        }
        // The first fault from the top wins. A fault at depth 0 gets path(1), just the root, even
        // when deeper levels were entered, so it is tied to the command it concerns.
        for (std::size_t depth = 0; depth < levels_.size(); ++depth) {
            if (std::optional<LineFault> problem = levels_[depth].close()) {
                return MatchStop{problem->kind, std::move(problem->message), path(depth + 1)};
            }
        }
        return {};
    }

    MatchStop fault(ErrorKind kind, std::string message) const {
        return {kind, std::move(message), path()};
    }

    std::vector<const Node*> path(std::size_t depth = SIZE_MAX) const {
        std::vector<const Node*> nodes;
        for (std::size_t i = 0; i < levels_.size() && i < depth; ++i) {
            nodes.push_back(levels_[i].node);
        }
        return nodes;
    }

    std::span<const std::string> words_;
    std::size_t at_ = 0;
    ParseTree result_;
    std::vector<LevelState> levels_;
    // The option waiting for its value in the next token.
    const ArgumentDecl* pending_ = nullptr;
    // The trailing list, once it has its first word.
    const ArgumentDecl* list_ = nullptr;
    bool options_ended_ = false;
};

}  // namespace

// The first word is matched like any other, so the program name must not be among them. Returned
// paths point at static nodes and outlive the Matcher.
std::variant<ParseTree, MatchStop> match(std::span<const std::string> words) {
    return Matcher(words).run();
}

}  // namespace cli
