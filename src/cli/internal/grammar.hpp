// The `rook` command grammar: the top-level settings and, in declaration
// order, every subcommand with its about text, visibility, alias and
// arguments. This is the only place where subcommands and arguments are
// described; the matcher's tables, the help pages, the conversion and the
// debug rendering are derived from it.
#pragma once

#include <string_view>
#include <type_traits>

#include "cli/commands.hpp"
#include "cli/internal/descriptors.hpp"

namespace cli::grammar {

// Joined with `program_version` by a space to form the version line, "rook 1.11.10". A change to
// either constant changes that output.
inline constexpr std::string_view program_name = "rook";
inline constexpr std::string_view program_version = "1.11.10";
inline constexpr std::string_view program_about = "Carrier rook messaging for Claude Code";
// Used as the about text of the `live` entry in `top_level_commands`, so it must be declared
// before that table.
inline constexpr std::string_view live_about = "Live agent subcommands";
// The help and version flags are not fields of a command, because they end the parse without a
// command value. Their help texts therefore stand here and not in a table entry.
inline constexpr std::string_view help_flag_help = "Print help";
inline constexpr std::string_view version_flag_help = "Print version";
// `help` has no entry in the tables below, so `has_subcommand("help")` is false and the conversion
// has no value type for it. Its about text is kept here for that reason.
inline constexpr std::string_view help_subcommand_about =
    "Print this message or the help of the given subcommand(s)";

// Shared by `revive` and `fork`, whose `pulse_psyche` help only points to `start`. The full
// explanation must therefore stay on the `start` entry.
inline constexpr std::string_view pulse_psyche_see_start = "260523-648: see LiveCommands::Start";

// To add a live subcommand, define its value struct, add it to `LiveCommands`, and put its entry
// at the same position here with one field per member. The checks in `command` and below this
// table stop the build when the order, the owner of a field or the number of fields is wrong. The
// variant name and the typed name are both written by hand: "PulseWait" is not derived from
// "pulse-wait". Whether an argument is required is not visible here unless `or_default` is used;
// look at the member's type in the struct.
inline constexpr auto live_commands = std::tuple{
    command<live::Start>("Start", "start", "Start a live agent", positional(&live::Start::id, "id"),
                         named(&live::Start::period, "period"),
                         named(&live::Start::pulse_psyche, "pulse_psyche")
                             .help("260523-648: when set, routine cadence wakes (PULSE_TRIGGER) "
                                   "invoke the Psyche LLM resume turn. When unset (default), "
                                   "cadence wakes fire only the echo-commune gate")),
    command<live::Stop>("Stop", "stop", "Stop a live agent or all live agents",
                        positional(&live::Stop::id, "id"), named(&live::Stop::all, "all")),
    command<live::List>(
        "List", "list",
        "List live agents. Default emits one terse line per agent (TAG:id). Pass --verbose for the "
        "full info.json dump and pending counts. Use --all to include offline, --offline for "
        "offline-only, --here to filter by current repo",
        named(&live::List::all, "all").help("Include offline live agents alongside online ones"),
        named(&live::List::offline, "offline")
            .help("Show only offline live agents (mutually exclusive with --all)")
            .excludes("all"),
        named(&live::List::here, "here")
            .help("Filter live agents by current-cwd repo-name overlap (project_history)"),
        named(&live::List::verbose, "verbose")
            .help("Show full per-agent info.json dump and pending count. Default emits one terse "
                  "`{TAG}:{id}` line per agent")),
    command<live::Commune>("Commune", "commune",
                           "Send a communal update (reads message body from stdin)",
                           positional(&live::Commune::self_id, "self_id")),
    command<live::PulseWait>("PulseWait", "pulse-wait", "Wait for a pulse",
                             positional(&live::PulseWait::seconds, "seconds")),
    command<live::ListPsyches>("ListPsyches", "list-psyches", "List psyche processes"),
    command<live::PsycheDownload>("PsycheDownload", "psyche-download", "Download psyche state",
                                  positional(&live::PsycheDownload::self_id, "self_id")),
    command<live::ClearPsyche>("ClearPsyche", "clear-psyche", "Clear psyche state",
                               positional(&live::ClearPsyche::self_id, "self_id")),
    command<live::SuppressDrift>(
        "SuppressDrift", "suppress-drift",
        "Write a per-(self_id, project) drift suppression marker so future psyche-download "
        "invocations skip the same-project drift directive (D-09 \"Don't ask again\" option)",
        positional(&live::SuppressDrift::self_id, "self_id"),
        positional(&live::SuppressDrift::project, "project")),
    command<live::Revive>(
        "Revive", "revive", "Revive a live agent", positional(&live::Revive::id, "id"),
        named(&live::Revive::period, "period"),
        named(&live::Revive::pulse_psyche, "pulse_psyche").help(pulse_psyche_see_start)),
    command<live::BootSpine>("BootSpine", "boot-spine", "Start the Spine supervisor",
                             positional(&live::BootSpine::id, "id")),
    command<live::Signoff>("Signoff", "signoff", "Graceful signoff with INIT_SIGNOFF",
                           positional(&live::Signoff::id, "id"),
                           positional(&live::Signoff::has_psyche, "has_psyche"),
                           named(&live::Signoff::message, "message")
                               .short_name('m')
                               .help("Optional final commune message bundled with signoff")),
    command<live::AmendSignoff>("AmendSignoff", "amend-signoff",
                                "Amend Psyche context after signoff with additional notes",
                                positional(&live::AmendSignoff::self_id, "self_id"),
                                positional(&live::AmendSignoff::message, "message")),
    command<live::Fork>(
        "Fork", "fork",
        "Fork an existing live agent's psyche state to a new ID and start it. Copies {src}.md and "
        "{src}-memformat.xml from psyche_dir, then runs `live start <new_id>`. Both ids are "
        "validated against id_validate regex",
        positional(&live::Fork::src, "src")
            .help("Source agent ID \u2014 must have an existing context file in psyches/tracked/"),
        positional(&live::Fork::new_id, "new_id")
            .help("New agent ID \u2014 must not already have an rookery perch"),
        named(&live::Fork::period, "period"),
        named(&live::Fork::pulse_psyche, "pulse_psyche").help(pulse_psyche_see_start)),
    command<live::PickSpec>(
        "PickSpec", "pick-spec",
        "Build an AskUserQuestion-ready JSON spec for /bix:live no-arg picker. Without --resolve, "
        "emits an `auto`/`pick`/`prompt-new` spec based on project-local repo history. With "
        "--resolve <name>, emits a `resolve` spec describing cross-repo collision state for that "
        "name",
        named(&live::PickSpec::resolve, "resolve")
            .help("Resolve a user-typed agent name against project + rookery state. When set, "
                  "output kind is \"resolve\" instead of auto/pick/prompt-new")),
};

// Follows the same rules as `live_commands`. `list`, `stop` and `signoff` occur in both tables
// without a clash, since a lookup searches one table and the value types are distinct. Within a
// table names must be unique, because the first match wins. `live` has a single field, and its
// variant type is what sends the conversion on to the other table. Hidden commands are converted
// like visible ones; `as_hidden` only sets a flag. The aliases `deliver` and `ask` are not found
// by `with_command_named`, so the conversion must be given `send` or `ring`.
inline constexpr auto top_level_commands = std::tuple{
    command<Setup>("Setup", "setup", "Register a perch (listener inbox)",
                   positional(&Setup::id, "id"),
                   positional(&Setup::mode, "mode").or_default("listen")),
    command<Poll>(
        "Poll", "poll", "Poll for incoming messages", positional(&Poll::id, "id"),
        positional(&Poll::mode, "mode").or_default("listen"), named(&Poll::setup, "setup"),
        named(&Poll::live, "live"), named(&Poll::psyche, "psyche"),
        named(&Poll::timeout, "timeout")
            .or_default("500")
            .help("TCP accept timeout in milliseconds (default: 500)"),
        named(&Poll::session_id, "session_id")
            .help("Use this session ID instead of generating one (accepts Claude Code UUID)"),
        named(&Poll::pulse_interval, "pulse_interval")
            .help("Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many seconds "
                  "with no message"),
        named(&Poll::parent, "parent")
            .help("Phase 25.4 D-01/D-02: explicit parent id for nested perch-path composition. "
                  "When set, perch-path writes (info.json, ready, status, inbox/) land under "
                  "`rookery/<parent>/nested/<id>/`. When omitted, behavior is unchanged (flat). "
                  "Passed by the Psyche wrapper at `src/live/wrapper/mod::poll_psyche`. See "
                  "`.planning/phases/25.4-.../25.4-CONTEXT.md` (D-02, D-04)"),
        named(&Poll::once, "once")
            .help(
                "Exit after delivering one event (legacy one-shot mode for Bash fallback callers). "
                "Default behavior is stream mode (long-running, one <EVENT> line per delivery)")),
    command<Send>(
        "Send", "send", "Send a message to a target perch (fire-and-forget)",
        positional(&Send::target, "target"), positional(&Send::from, "from"),
        named(&Send::reply_to, "reply_to")
            .help("Reply to a sender (formerly standalone reply command)"),
        named(&Send::deferred, "deferred")
            .help("Deferred delivery: spool only, no TCP wake. Hooks deliver on natural cadence"))
        .with_hidden_alias("deliver"),
    command<Ring>("Ring", "ring", "Send a message and wait for reply (alias: ask)",
                  positional(&Ring::target, "target"), positional(&Ring::from, "from"))
        .with_hidden_alias("ask"),
    command<List>("List", "list",
                  "List active perches. Default emits one terse line per agent (TAG:id). Pass "
                  "--verbose for the full info.json dump and pending counts. Use --all to include "
                  "offline, --offline for offline-only, --here to filter by current repo (matched "
                  "via info.json.project_history overlap)",
                  named(&List::all, "all").help("Include offline perches alongside online ones"),
                  named(&List::offline, "offline")
                      .help("Show only offline perches (mutually exclusive with --all)")
                      .excludes("all"),
                  named(&List::here, "here")
                      .help("Filter perches by current-cwd repo-name overlap (project_history)"),
                  named(&List::verbose, "verbose")
                      .help("Show full per-agent info.json dump and pending count. Default emits "
                            "one terse `{TAG}:{id}` line per agent")),
    command<Whoami>("Whoami", "whoami", "Identify which active perch belongs to this session"),
    command<Stop>("Stop", "stop", "Stop a perch or all perches", positional(&Stop::id, "id"),
                  named(&Stop::all, "all")),
    command<CleanupSession>("CleanupSession", "cleanup-session", "Clean up a session",
                            positional(&CleanupSession::session_id, "session_id")),
    command<GsdSetup>("GsdSetup", "gsd-setup", "Set up GSD workflow"),
    command<Reboot>("Reboot", "reboot", "Reboot an agent", positional(&Reboot::id, "id")),
    command<Signoff>("Signoff", "signoff", "Deprecated: use `live signoff` instead",
                     positional(&Signoff::id, "id"), positional(&Signoff::has_psyche, "has_psyche"))
        .as_hidden(),
    command<Stash>("Stash", "stash", "Deprecated: use signoff instead",
                   positional(&Stash::id, "id"), positional(&Stash::has_psyche, "has_psyche"))
        .as_hidden(),
    command<Reply>("Reply", "reply", "Deprecated: use `send --reply-to` instead",
                   positional(&Reply::sender, "sender"), positional(&Reply::my_id, "my_id"))
        .as_hidden(),
    command<SessionResume>("SessionResume", "session-resume", "Resume a session"),
    command<PluginSessionStart>(
        "PluginSessionStart", "plugin-session-start",
        "Plugin SessionStart hook handler (env var injection + session-resume)"),
    command<Live>("Live", "live", live_about, subcommands(&Live::command, "command")),
    command<NewAlarm>(
        "NewAlarm", "new-alarm",
        "Schedule a one-shot timed reminder (formerly the live-scoped timed-pulse subcommand; "
        "relocated under $ROOK because the Self listener owns firing. See Phase 18.7)",
        positional(&NewAlarm::self_id, "self_id"), positional(&NewAlarm::time_spec, "time_spec"),
        named(&NewAlarm::message_file, "message_file")
            .help("Optional path to a file whose contents are used as the alarm body. Takes "
                  "precedence over stdin when set. Positional message args still win over both "
                  "(MSYS-safe transports, D-14)"),
        positional(&NewAlarm::message, "message")),
    command<VersionRemind>(
        "VersionRemind", "version-remind",
        "DEPRECATED (hotfix-260517-6om): 'Remind me later' AUQ option removed in v1.10.12 due to "
        "infinite-loop risk (sentinel rollback \u2192 next Stop fires immediately \u2192 loop). "
        "Subcommand retained for any in-flight invocations from older block payloads; do NOT "
        "advertise. Future cleanup: full removal in a later milestone",
        positional(&VersionRemind::old, "old")
            .help("The previous version to roll the sentinel back to (e.g. `1.10.9`). MUST match "
                  "the `old` value from the <bix-version-changelog> block Claude received \u2014 "
                  "the subcommand has no way to infer it otherwise"))
        .as_hidden(),
    command<HookSubagentStart>("HookSubagentStart", "hook-subagent-start",
                               "Hidden: SubagentStart hook handler (reads stdin JSON)")
        .as_hidden(),
    command<HookSubagentStop>("HookSubagentStop", "hook-subagent-stop",
                              "Hidden: SubagentStop hook handler (reads stdin JSON)")
        .as_hidden(),
    command<ListWorking>("ListWorking", "list-working", "List active working perches",
                         positional(&ListWorking::self_id, "self_id")),
    command<PsycheWrapper>(
        "PsycheWrapper", "_psyche-wrapper", "Hidden: Psyche wrapper loop (spawned by live start)",
        positional(&PsycheWrapper::self_id, "self_id"),
        positional(&PsycheWrapper::period, "period"), positional(&PsycheWrapper::gen, "gen"),
        positional(&PsycheWrapper::session_name, "session_name"),
        positional(&PsycheWrapper::pulse_psyche, "pulse_psyche")
            .or_default("0")
            .help("260523-648: pulse-psyche gate passed as positional `\"1\"`/`\"0\"`. Parsed via "
                  "`arg == \"1\"` inside the dispatch arm. Trailing slot per argv ordering "
                  "`[wrapper, id, period, gen, session_name, pulse_psyche]`"))
        .as_hidden(),
    command<SpineWrapper>("SpineWrapper", "_spine-wrapper",
                          "Hidden: Spine wrapper loop (spawned by boot-spine)",
                          positional(&SpineWrapper::spine_id, "spine_id"),
                          positional(&SpineWrapper::touch_id, "touch_id"))
        .as_hidden(),
    command<TouchWrapper>("TouchWrapper", "_touch-wrapper",
                          "Hidden: Touch health-check loop (spawned by Spine wrapper)",
                          positional(&TouchWrapper::spine_id, "spine_id"),
                          positional(&TouchWrapper::touch_id, "touch_id"))
        .as_hidden(),
    command<HookCheck>("HookCheck", "hook-check",
                       "Hidden: PreToolUse hook handler (reads stdin JSON)")
        .as_hidden(),
    command<HookIdle>("HookIdle", "hook-idle",
                      "Hidden: Notification|idle_prompt hook handler (reads stdin JSON)")
        .as_hidden(),
    command<HookPrompt>("HookPrompt", "hook-prompt",
                        "Hidden: UserPromptSubmit hook handler (reads stdin JSON)")
        .as_hidden(),
    command<Doctor>(
        "Doctor", "doctor", "Run diagnostic checks on rook/bix health",
        named(&Doctor::fix, "fix").help("Auto-fix issues (clean stale perches, registry entries)")),
    command<EchoCommune>(
        "EchoCommune", "_echo-commune",
        "Hidden: Echo commune handler (spawned by wrapper sentinel or Phase 29 trigger paths)",
        named(&EchoCommune::force, "force")
            .help("Phase 29 D12: bypass cadence + sentinel gates (wrapper-side check). PRESERVES "
                  "the `ROOK_ECHO_COMMUNE` recursion guard and the `--no-session-persistence` "
                  "invariant unconditionally. Defaults to false so the existing Stop-hook and "
                  "cadence callers stay backward compatible"),
        named(&EchoCommune::forward_to_self, "forward_to_self")
            .help("Phase 29 D8: when true, the subprocess dual-dispatches the `<EVENT "
                  "type=\"echo_commune\" ...>` envelope to Self's inbox in addition to the "
                  "existing Psyche-bundle delivery. Defaults to false so cadence + Stop-hook fires "
                  "stay Psyche-only"),
        positional(&EchoCommune::session_uuid, "session_uuid"),
        positional(&EchoCommune::self_id, "self_id"),
        positional(&EchoCommune::psyche_id, "psyche_id"))
        .as_hidden(),
};

// Connects the variant to its table, so `convert_level<LiveCommands>` and `command_of` can find
// the declarations from the type alone. It must be visible wherever those templates are
// instantiated.
template <>
struct GrammarOf<LiveCommands> {
    // A reference, so the table is not copied, and its exact tuple type need not be spelled out.
    static constexpr const auto& table = live_commands;
};

// The same link for the top level, which `convert_commands` relies on. The two specializations are
// what let one conversion template serve both levels.
template <>
struct GrammarOf<Commands> {
    static constexpr const auto& table = top_level_commands;
};

// `command_of` takes an alternative's position and reads the table at that position. If `start`
// and `stop` changed places only here, it would return the declaration of the other command; this
// check turns such a mismatch into a build error. The conversion itself would not notice, because
// it finds commands by name and builds values by type. `remove_cvref_t` is needed because a
// `constexpr` table is a const tuple, which `VariantOfTable` has no specialization for.
static_assert(std::is_same_v<VariantOfTable<std::remove_cvref_t<decltype(live_commands)>>::type,
                             LiveCommands>,
              "live subcommands are declared in alternative order");
// Also catches a value type added to `Commands` without an entry in the table, or an entry whose
// type is not in the variant, since the two type lists must be identical in length and order.
static_assert(
    std::is_same_v<VariantOfTable<std::remove_cvref_t<decltype(top_level_commands)>>::type,
                   Commands>,
    "top-level subcommands are declared in alternative order");

}  // namespace cli::grammar
