// The vocabulary in which the command grammar is declared. A `Command`
// describes one subcommand and binds each of its arguments (`Field`) to a
// member of the command value it produces. A field's value type and whether
// it may be absent follow from the member's type; the declaration adds the
// id, the form on the command line, a default and the help text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace cli::grammar {

// `subcommands` marks the place where a nested command goes, as `command` does in `live`.
enum class Form { positional, named, subcommands };
// Tells what a missing argument means: an error, the declared default, an empty optional, an empty
// list, or a nested command level that has its own rules.
enum class Absence { required, defaulted, optional, empty_list, nested };
enum class ValueType { text, u64, u32, flag, path, text_list, subcommands };

// The views do not own their text, so ids, defaults and help must outlive the declaration. String
// literals do.
struct ArgumentDecl {
    std::string_view id;
    Form form = Form::positional;
    ValueType type = ValueType::text;
    Absence absence = Absence::required;
    // Kept as text, so a numeric default is written "500".
    std::string_view default_value;
    std::string_view help;
    char short_name = '\0';
    // Id of a named argument of the same subcommand that may not be given with this one.
    std::string_view excludes;
};

// Left undefined on purpose of the check: a member of a type without a specialization below fails
// to compile when it is declared as a field.
template <class Member>
struct MemberTraits;

template <>
struct MemberTraits<std::string> {
    static constexpr ValueType type = ValueType::text;
    static constexpr Absence absence = Absence::required;
};

template <>
struct MemberTraits<std::uint64_t> {
    static constexpr ValueType type = ValueType::u64;
    static constexpr Absence absence = Absence::required;
};

template <>
struct MemberTraits<std::uint32_t> {
    static constexpr ValueType type = ValueType::u32;
    static constexpr Absence absence = Absence::required;
};

// `bool` is the one plain type that may be left out, and `make_field` supplies its "false".
template <>
struct MemberTraits<bool> {
    static constexpr ValueType type = ValueType::flag;
    static constexpr Absence absence = Absence::defaulted;
};

template <>
struct MemberTraits<std::filesystem::path> {
    static constexpr ValueType type = ValueType::path;
    static constexpr Absence absence = Absence::required;
};

template <>
struct MemberTraits<std::vector<std::string>> {
    static constexpr ValueType type = ValueType::text_list;
    static constexpr Absence absence = Absence::empty_list;
};

// Keeps the value type of the inner type and changes only the absence: an optional `std::uint32_t`
// is a `u32` that may be missing.
template <class Inner>
struct MemberTraits<std::optional<Inner>> {
    static constexpr ValueType type = MemberTraits<Inner>::type;
    static constexpr Absence absence = Absence::optional;
};

// A variant member stands for a whole further level of subcommands.
template <class... Alternatives>
struct MemberTraits<std::variant<Alternatives...>> {
    static constexpr ValueType type = ValueType::subcommands;
    static constexpr Absence absence = Absence::nested;
};

// Binds a member pointer to its declaration. The modifiers return changed copies, so they can be
// chained inside a constant expression, and a call whose result is dropped has no effect.
template <class Owner, class Member>
struct Field {
    using owner_type = Owner;
    using member_type = Member;

    Member Owner::*member;
    ArgumentDecl decl;

    // Also changes the absence, so a member whose type makes it required, such as a string,
    // becomes defaulted.
    constexpr Field or_default(std::string_view value) const {
        Field copy = *this;
        copy.decl.absence = Absence::defaulted;
        copy.decl.default_value = value;
        return copy;
    }
    constexpr Field help(std::string_view text) const {
        Field copy = *this;
        copy.decl.help = text;
        return copy;
    }
    constexpr Field short_name(char letter) const {
        Field copy = *this;
        copy.decl.short_name = letter;
        return copy;
    }
    // Takes the id, not the typed form: "all", not "--all".
    constexpr Field excludes(std::string_view other_id) const {
        Field copy = *this;
        copy.decl.excludes = other_id;
        return copy;
    }
};

// The member's type decides value type and absence; the caller adds only id and form.
template <class Owner, class Member>
constexpr Field<Owner, Member> make_field(Member Owner::*member, std::string_view id, Form form) {
    using Traits = MemberTraits<Member>;
    ArgumentDecl decl;
    decl.id = id;
    decl.form = form;
    decl.type = Traits::type;
    decl.absence = Traits::absence;
    // A flag that is not given reads as "false", one of the two words the conversion accepts for a
    // `bool`.
    if constexpr (std::is_same_v<Member, bool>) {
        decl.default_value = "false";
    }
    return {member, decl};
}

template <class Owner, class Member>
constexpr Field<Owner, Member> positional(Member Owner::*member, std::string_view id) {
    static_assert(!std::is_same_v<Member, bool>, "a flag is always named");
    return make_field(member, id, Form::positional);
}

template <class Owner, class Member>
constexpr Field<Owner, Member> named(Member Owner::*member, std::string_view id) {
    return make_field(member, id, Form::named);
}

template <class Owner, class Member>
constexpr Field<Owner, Member> subcommands(Member Owner::*member, std::string_view id) {
    static_assert(MemberTraits<Member>::type == ValueType::subcommands);
    return make_field(member, id, Form::subcommands);
}

namespace detail {

// Stands in for a value of whatever type a member has. The conversion has no body because it is
// used only inside a `requires` expression, which is not evaluated.
template <std::size_t>
struct AnyValue {
    template <class T>
    operator T() const;
};

// An aggregate accepts fewer initializers than it has members. For a struct with two members, 0, 1
// and 2 values compile and 3 do not, so testing N and N + 1 together pins the count.
template <class T, std::size_t... I>
constexpr bool brace_constructible(std::index_sequence<I...> /*arity*/) {
    return requires {
        T{AnyValue<I>{}...};
    };
}

// True when the aggregate `T` has exactly `N` members.
template <class T, std::size_t N>
inline constexpr bool has_member_count = brace_constructible<T>(std::make_index_sequence<N>{}) &&
                                         !brace_constructible<T>(std::make_index_sequence<N + 1>{});

}  // namespace detail

// The field types are part of the command's type, so commands differ in type and a table of them
// has to be a tuple.
template <class T, class... Fields>
struct Command {
    using value_type = T;

    std::string_view variant_name;
    std::string_view name;
    std::string_view about;
    std::tuple<Fields...> fields;
    bool hidden = false;
    std::string_view alias;

    constexpr Command as_hidden() const {
        Command copy = *this;
        copy.hidden = true;
        return copy;
    }
    constexpr Command with_hidden_alias(std::string_view other_name) const {
        Command copy = *this;
        copy.alias = other_name;
        return copy;
    }
};

template <class T, class... Fields>
constexpr Command<T, Fields...> command(std::string_view variant_name, std::string_view name,
                                        std::string_view about, Fields... fields) {
    static_assert((std::is_same_v<typename Fields::owner_type, T> && ...),
                  "every field belongs to the command value");
    // A member added to the command struct stops the build here until the grammar declares it.
    static_assert(detail::has_member_count<T, sizeof...(Fields)>,
                  "every member of the command value is declared");
    return {variant_name, name, about, std::tuple<Fields...>{fields...}, false, {}};
}

// The table of the commands that make up `Variant`, in alternative order.
template <class Variant>
struct GrammarOf;

// Computes the variant that a table describes, so the table can be compared with the variant
// actually used.
template <class Table>
struct VariantOfTable;

template <class... Commands>
struct VariantOfTable<std::tuple<Commands...>> {
    using type = std::variant<typename Commands::value_type...>;
};

template <class Table, class Visitor>
void for_each_command(const Table& table, Visitor&& visit) {
    // The comma fold visits commands in table order. Their types differ, so the visitor must
    // accept any of them, usually as a generic lambda.
    std::apply([&](const auto&... each) { (visit(each), ...); }, table);
}

template <class Cmd, class Visitor>
void for_each_field(const Cmd& cmd, Visitor&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, cmd.fields);
}

// Calls `visit` with the command called `name`; false when there is none.
template <class Table, class Visitor>
bool with_command_named(const Table& table, std::string_view name, Visitor&& visit) {
    return std::apply(
        [&](const auto&... each) {
            // The `||` fold stops at the first match, so at most one command is visited. Only
            // `name` is compared; an alias finds nothing.
            return ((each.name == name ? (visit(each), true) : false) || ...);
        },
        table);
}

template <class T, class Variant>
struct AlternativeIndex;

template <class T, class... Alternatives>
struct AlternativeIndex<T, std::variant<Alternatives...>> {
    // Finds the position of `T` at compile time: `live::List` is third in `LiveCommands` and gives
    // 2. A type that is not an alternative would run past the array, which a constant expression
    // rejects, so the build fails.
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = {std::is_same_v<T, Alternatives>...};
        std::size_t index = 0;
        while (!matches[index]) {
            ++index;
        }
        return index;
    }();
};

// The declaration of the command whose value type is `T`.
template <class Variant, class T>
constexpr const auto& command_of() {
    // Uses the variant position as table position, which is right only while both have the same
    // order.
    return std::get<AlternativeIndex<T, Variant>::value>(GrammarOf<Variant>::table);
}

}  // namespace cli::grammar
