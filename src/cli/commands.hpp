// The typed values of a parsed `rook` command line. Every alternative carries
// one field per argument of its subcommand, named by the argument id and in
// declaration order; a field is optional where the argument may be absent
// without a default. `Live` holds the chosen `live` subcommand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

namespace live {

struct Start {
    std::string id;
    // Empty when the argument was not given, which keeps that apart from a given 0.
    std::optional<std::uint64_t> period;
    bool pulse_psyche = false;
    // Compares member by member, here and in the other types, so a new field takes part by itself.
    // The variants and `Cli` build their equality on it, and the parse fuzz target uses that to
    // compare two parses.
    bool operator==(const Start&) const = default;
};

// The type admits an id together with `all`, and neither of them; code that takes a value has to
// decide on both cases.
struct Stop {
    std::optional<std::string> id;
    bool all = false;
    bool operator==(const Stop&) const = default;
};

// Has the fields of the outer `List` but is a separate type held by a separate variant. Neither
// converts to the other, and inside this namespace the bare name means this one.
struct List {
    bool all = false;
    bool offline = false;
    bool here = false;
    bool verbose = false;
    bool operator==(const List&) const = default;
};

struct Commune {
    std::optional<std::string> self_id;
    bool operator==(const Commune&) const = default;
};

struct PulseWait {
    // The 0 is only a starting value: conversion either overwrites it or fails with a missing
    // argument. The same holds for the other plain numbers.
    std::uint64_t seconds = 0;
    bool operator==(const PulseWait&) const = default;
};

// Without fields, the alternative's type is the whole message, and two such values are always
// equal.
struct ListPsyches {
    bool operator==(const ListPsyches&) const = default;
};

// Has the same shape as `Commune` and `ClearPsyche`; only the type held by the variant tells which
// subcommand was chosen.
struct PsycheDownload {
    std::optional<std::string> self_id;
    bool operator==(const PsycheDownload&) const = default;
};

struct ClearPsyche {
    std::optional<std::string> self_id;
    bool operator==(const ClearPsyche&) const = default;
};

struct SuppressDrift {
    std::string self_id;
    std::string project;
    bool operator==(const SuppressDrift&) const = default;
};

struct Revive {
    std::string id;
    std::optional<std::uint64_t> period;
    bool pulse_psyche = false;
    bool operator==(const Revive&) const = default;
};

struct BootSpine {
    std::string id;
    bool operator==(const BootSpine&) const = default;
};

struct Signoff {
    std::string id;
    // Text, not a flag: conversion stores the word as it stands, so "false" is still a present
    // value.
    std::optional<std::string> has_psyche;
    std::optional<std::string> message;
    bool operator==(const Signoff&) const = default;
};

struct AmendSignoff {
    std::string self_id;
    // One element per word, in order. An absent list converts to an empty vector and not to an
    // error, so code reading this must expect it to be empty.
    std::vector<std::string> message;
    bool operator==(const AmendSignoff&) const = default;
};

struct Fork {
    std::string src;
    std::string new_id;
    std::optional<std::uint64_t> period;
    bool pulse_psyche = false;
    bool operator==(const Fork&) const = default;
};

struct PickSpec {
    std::optional<std::string> resolve;
    bool operator==(const PickSpec&) const = default;
};

}  // namespace live

using LiveCommands =
    std::variant<live::Start, live::Stop, live::List, live::Commune, live::PulseWait,
                 live::ListPsyches, live::PsycheDownload, live::ClearPsyche, live::SuppressDrift,
                 live::Revive, live::BootSpine, live::Signoff, live::AmendSignoff, live::Fork,
                 live::PickSpec>;

struct Setup {
    std::string id;
    std::string mode;
    bool operator==(const Setup&) const = default;
};

struct Poll {
    std::string id;
    std::string mode;
    // Conversion fills a flag from a stored word that must be exactly "true" or "false", so an
    // option that was not given still needs a stored "false".
    bool setup = false;
    bool live = false;
    bool psyche = false;
    // Unlike `pulse_interval`, this cannot show whether it was given: it holds a number either
    // way.
    std::uint64_t timeout = 0;
    std::optional<std::string> session_id;
    std::optional<std::uint64_t> pulse_interval;
    std::optional<std::string> parent;
    bool once = false;
    bool operator==(const Poll&) const = default;
};

struct Send {
    std::string target;
    std::optional<std::string> from;
    std::optional<std::string> reply_to;
    bool deferred = false;
    bool operator==(const Send&) const = default;
};

struct Ring {
    std::string target;
    std::optional<std::string> from;
    bool operator==(const Ring&) const = default;
};

struct List {
    bool all = false;
    bool offline = false;
    bool here = false;
    bool verbose = false;
    bool operator==(const List&) const = default;
};

struct Whoami {
    bool operator==(const Whoami&) const = default;
};

struct Stop {
    std::optional<std::string> id;
    bool all = false;
    bool operator==(const Stop&) const = default;
};

struct CleanupSession {
    std::optional<std::string> session_id;
    bool operator==(const CleanupSession&) const = default;
};

struct GsdSetup {
    bool operator==(const GsdSetup&) const = default;
};

struct Reboot {
    std::optional<std::string> id;
    bool operator==(const Reboot&) const = default;
};

// Differs from `live::Signoff` in having no `message`.
struct Signoff {
    std::string id;
    std::optional<std::string> has_psyche;
    bool operator==(const Signoff&) const = default;
};

struct Stash {
    std::string id;
    std::optional<std::string> has_psyche;
    bool operator==(const Stash&) const = default;
};

struct Reply {
    std::string sender;
    std::optional<std::string> my_id;
    bool operator==(const Reply&) const = default;
};

struct SessionResume {
    bool operator==(const SessionResume&) const = default;
};

struct PluginSessionStart {
    bool operator==(const PluginSessionStart&) const = default;
};

struct Live {
    // Not optional: `live` without a subcommand fails conversion with missing_subcommand. A
    // default-made `Live` holds a `live::Start` with an empty id, as that is the first
    // alternative, and is only a placeholder until conversion assigns the real one.
    LiveCommands command;
    bool operator==(const Live&) const = default;
};

// For `new-alarm --message-file=body.txt me 5m -- wake up -h` the values are self_id "me",
// time_spec "5m", message_file "body.txt" and message {"wake", "up", "-h"}; after `--` even "-h"
// is a plain word.
struct NewAlarm {
    std::string self_id;
    // Kept as text: conversion does not look at its format.
    std::string time_spec;
    std::optional<std::filesystem::path> message_file;
    std::vector<std::string> message;
    bool operator==(const NewAlarm&) const = default;
};

struct VersionRemind {
    std::string old;
    bool operator==(const VersionRemind&) const = default;
};

struct HookSubagentStart {
    bool operator==(const HookSubagentStart&) const = default;
};

struct HookSubagentStop {
    bool operator==(const HookSubagentStop&) const = default;
};

struct ListWorking {
    std::optional<std::string> self_id;
    bool operator==(const ListWorking&) const = default;
};

// Positional words fill the fields in declaration order: `quarry 480 30 quarry-session` gives
// self_id "quarry", period 480, gen 30 and session_name "quarry-session". That line parses without
// a word for `pulse_psyche`, which therefore has a default.
struct PsycheWrapper {
    std::string self_id;
    std::uint64_t period = 0;
    // Conversion passes the 32-bit maximum as the limit, so 4294967295 is the largest value, well
    // below what `period` can hold.
    std::uint32_t gen = 0;
    std::string session_name;
    // A string here while other commands have a bool of this name, so words other than "true" and
    // "false" are not refused by conversion.
    std::string pulse_psyche;
    bool operator==(const PsycheWrapper&) const = default;
};

struct SpineWrapper {
    std::string spine_id;
    std::string touch_id;
    bool operator==(const SpineWrapper&) const = default;
};

// Same fields as `SpineWrapper`, told apart by type alone.
struct TouchWrapper {
    std::string spine_id;
    std::string touch_id;
    bool operator==(const TouchWrapper&) const = default;
};

struct HookCheck {
    bool operator==(const HookCheck&) const = default;
};

struct HookIdle {
    bool operator==(const HookIdle&) const = default;
};

struct HookPrompt {
    bool operator==(const HookPrompt&) const = default;
};

struct Doctor {
    bool fix = false;
    bool operator==(const Doctor&) const = default;
};

struct EchoCommune {
    bool force = false;
    bool forward_to_self = false;
    // Three strings in a row: swapping two of them in an initializer or in the field order still
    // compiles.
    std::string session_uuid;
    std::string self_id;
    std::string psyche_id;
    bool operator==(const EchoCommune&) const = default;
};

using Commands =
    std::variant<Setup, Poll, Send, Ring, List, Whoami, Stop, CleanupSession, GsdSetup, Reboot,
                 Signoff, Stash, Reply, SessionResume, PluginSessionStart, Live, NewAlarm,
                 VersionRemind, HookSubagentStart, HookSubagentStop, ListWorking, PsycheWrapper,
                 SpineWrapper, TouchWrapper, HookCheck, HookIdle, HookPrompt, Doctor, EchoCommune>;

// A parsed top-level command line; `command` is empty only when the parse
// result names no subcommand.
struct Cli {
    // Empty is a successful result, not an error: convert_top_level gives it when no subcommand
    // was chosen or the chosen name is not in the grammar.
    std::optional<Commands> command;
    bool operator==(const Cli&) const = default;
};

}  // namespace cli
