#!/usr/bin/env python3
"""Runs integration executables side by side and judges their verdicts together
against one expected table.

usage: check_variant.py [OPTION...] EXPECTED_TABLE EXECUTABLE... [-- HARNESS_ARG...]

Each run gets TMPDIR set to a fresh, empty directory. The check passes when the
failing cases of all runs and the first line of each failure message match the
table, every run reports its end and exits as its share of the table demands, each
directory is empty afterwards and no process mentioning it remains. Whatever the
verdict, the directories are removed and such processes are killed.

Options:
    --back-end=NAME          the platform back ends of this build (linux, posix,
                             windows): the rows kept to it are judged (see below)
and for executables built for another system:
    --emulator=WORD          the command that runs them, a word at a time; what it
                             runs writes both streams to its standard output
    --path-prefix=PREFIX     how they see this machine's root (Z: under Wine); their
                             paths are spelt with it and backslashes
    --temp-dir-launcher=EXE  a program run as EXE DIR PROGRAM ARG... that runs
                             PROGRAM with its temporary directory set to DIR; the
                             emulator's own environment stays as it is
    --process-scan=EXE       a program run as EXE [--kill] TEXT... under the emulator
                             that lists (or kills) its processes whose command line
                             or environment holds one of the texts, a line each: pid,
                             a space, command line; the leftover check asks it too
    --suite-if-built=EXE     an executable that is run only where it exists; where
                             it does not, the rows naming cases no run reports are
                             not judged (a note says so)
    --own-wine-prefix        the runs use a copy of the Wine prefix that the emulator
                             names (its word WINEPREFIX=DIR), made for this check and
                             removed after it, with its Wine server ended

Table lines (blank lines and lines starting with '#' are skipped):
    <case> exact "<first line of the failure message>"
    <case> prefix "<start of that first line>"
    uncaught "<why no case catches the fault>"
    tolerated "<why every case must still pass>"
    on <back end> <case> exact|prefix "<text>"
Texts are JSON strings, so trailing blanks and non-ASCII text stay exact. Case
names are unique across the executables. Cases not listed must pass (or stay
ignored). A row "on <back end>" is judged only in a build for that back end, where it
stands in for the case's row or adds one: what a system shows of the same fault can
read differently (on Windows a run ended at its limit has exit code 137, an abort
exits with 3). A Windows program ends its lines with CR LF, so there the carriage
return that ends a first line is not judged.
"""

import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

from process_scan_wine import windows_processes_mentioning
from wine_prefix_copy import own_wine_prefix

if sys.platform.startswith("linux"):
    from process_scan_linux import processes_mentioning
else:
    from process_scan_posix import processes_mentioning

RUN_BOUND_SECONDS = 240
BACK_ENDS = ("linux", "posix", "windows")
HARNESS_FAILED = 101
# How long a leftover of a run may take to end by itself before it counts.
LINGER_SECONDS = 2
NOTE_KINDS = {
    "uncaught": "no case catches this fault",
    "tolerated": "the suite must pass this variant",
}


@dataclass
class Expectation:
    mode: str
    text: str

    def matches(self, line):
        return line == self.text if self.mode == "exact" else line.startswith(self.text)


@dataclass
class Table:
    cases: dict = field(default_factory=dict)
    notes: list = field(default_factory=list)


def parse_table(path, back_end):
    table = Table()
    kept_to_back_end = {}
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parse_table_line(table, kept_to_back_end, back_end, line, f"{path}:{number}")
    table.cases.update(kept_to_back_end)
    return table


def parse_table_line(table, kept_to_back_end, back_end, line, where):
    try:
        keyword, _, rest = line.partition(" ")
        if keyword in NOTE_KINDS:
            table.notes.append(f"{NOTE_KINDS[keyword]}: {json.loads(rest)}")
            return
        cases = table.cases
        if keyword == "on":
            row_back_end, _, line = rest.partition(" ")
            if row_back_end not in BACK_ENDS:
                raise ValueError(f"unknown back end {row_back_end!r}")
            cases = kept_to_back_end if row_back_end == back_end else {}
        name, mode, text = line.split(" ", 2)
        if mode not in ("exact", "prefix"):
            raise ValueError(f"unknown match mode {mode!r}")
        if name in cases:
            raise ValueError(f"case {name} listed twice")
        cases[name] = Expectation(mode, json.loads(text))
    except ValueError as error:
        sys.exit(f"{where}: malformed table line: {error}")


@dataclass
class Run:
    executable: str
    exit_code: object
    cases: set
    failures: dict
    finished: bool
    # The cases it started and never reported ended: where a run that did not finish hung.
    unended: set
    # What it wrote besides its events: its standard error, and through an emulator
    # the other lines of its output.
    other_output: str


@dataclass
class Platform:
    """How the suites of this build are run and see this machine's paths."""
    back_end: str = None
    emulator: list = field(default_factory=list)
    path_prefix: str = None
    temp_dir_launcher: str = None
    process_scan: str = None
    own_wine_prefix: bool = False

    def seen(self, path):
        if self.path_prefix is None:
            return path
        return self.path_prefix + path.replace("/", "\\")

    def command(self, executable, scratch, arguments):
        if not self.emulator:
            return [executable, *arguments]
        return [*self.emulator, self.temp_dir_launcher, self.seen(scratch),
                self.seen(executable), *arguments]

    def environment(self, scratch):
        # Under an emulator the launcher sets TMPDIR for the program alone.
        return dict(os.environ) if self.emulator else dict(os.environ, TMPDIR=scratch)

    def first_line(self, message):
        line = message.split("\n", 1)[0]
        return line.removesuffix("\r") if self.back_end == "windows" else line

    def spellings(self, scratch):
        return [scratch] if self.path_prefix is None else [scratch, self.seen(scratch)]

    def processes_mentioning(self, spellings):
        """{what: command line} of the processes that mention one of `spellings`: this
        machine's, and those the emulator runs as its system sees them."""
        found = {f"process {pid}": line for pid, line in processes_mentioning(spellings).items()}
        if self.process_scan:
            scanned = windows_processes_mentioning(self.emulator, self.process_scan, spellings)
            if scanned is None:
                found["the scan of the emulated processes"] = "could not be made"
            else:
                found.update({f"emulated process {pid}": line for pid, line in scanned.items()})
        return found

    def kill_processes_mentioning(self, spellings):
        for pid in processes_mentioning(spellings):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.process_scan:
            windows_processes_mentioning(self.emulator, self.process_scan, spellings, kill=True)


class LiveRuns:
    """The runs going on now. A signal that ends the check is passed on to them, so
    that they clean up after themselves and end before their directories are removed."""

    def __init__(self):
        self.lock = threading.Lock()
        self.children = set()
        self.ended_by = None

    def start(self, command, environment):
        with self.lock:
            # A session of its own, so that a run that overstays its bound is killed whole.
            child = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
            self.children.add(child)
            if self.ended_by is not None:
                signal_group(child, self.ended_by)
        return child

    def finished(self, child):
        with self.lock:
            self.children.discard(child)

    def pass_on(self, signum, _frame):
        with self.lock:
            self.ended_by = signum
            for child in self.children:
                signal_group(child, signum)


def signal_group(child, signum):
    try:
        os.killpg(child.pid, signum)
    except ProcessLookupError:
        pass


def run_suite(live, platform, executable, arguments, scratch):
    command = platform.command(executable, scratch, arguments)
    child = live.start(command, platform.environment(scratch))
    try:
        out, err = child.communicate(timeout=RUN_BOUND_SECONDS)
        exit_code = child.returncode
    except subprocess.TimeoutExpired:
        signal_group(child, signal.SIGKILL)
        out, err = child.communicate()
        exit_code = f"killed after {RUN_BOUND_SECONDS} s"
    finally:
        live.finished(child)
    cases, failures, finished, unended, other = read_events(out.decode("utf-8", "replace"),
                                                            platform)
    return Run(executable, exit_code, cases, failures, finished, unended,
               err.decode("utf-8", "replace") + other)


def read_events(output, platform):
    cases = set()
    failures = {}
    finished = False
    unended = set()
    other = []
    # Only a line feed ends an event; splitlines() would also split at U+2028 and kin.
    for line in output.split("\n"):
        try:
            event = json.loads(line)
        except ValueError:
            other.append(line)
            continue
        if not isinstance(event, dict):
            other.append(line)
            continue
        if event.get("type") == "suite" and event.get("event") in ("ok", "failed"):
            finished = True
        if event.get("type") == "test" and "name" in event:
            cases.add(event["name"])
            if event.get("event") == "started":
                unended.add(event["name"])
            else:
                unended.discard(event["name"])
        if event.get("type") == "test" and event.get("event") == "failed":
            failures[event["name"]] = platform.first_line(event.get("message", ""))
    return cases, failures, finished, unended, "\n".join(line for line in other if line.strip())


def shown(text):
    return json.dumps(text, ensure_ascii=False)


def verdict_problems(table, runs):
    failures = {}
    for run in runs:
        failures.update(run.failures)
    problems = []
    for name in sorted(set(table.cases) | set(failures)):
        expected = table.cases.get(name)
        actual = failures.get(name)
        if expected is None:
            problems.append(f"- {name}: failed, expected to pass\n    got: {shown(actual)}")
        elif actual is None:
            problems.append(f"- {name}: did not fail, expected to\n"
                            f"    want {expected.mode}: {shown(expected.text)}")
        elif not expected.matches(actual):
            problems.append(f"- {name}: wrong first line\n"
                            f"    want {expected.mode}: {shown(expected.text)}\n"
                            f"    got:        {shown(actual)}")
    for run in runs:
        name = os.path.basename(run.executable)
        if not run.finished:
            problems.append(f"- the run of {name} did not report its end (no final suite event)"
                            + (f"; cases started and never ended: {', '.join(sorted(run.unended))}"
                               if run.unended else ""))
        wanted_exit = HARNESS_FAILED if run.cases & set(table.cases) else 0
        if run.exit_code != wanted_exit:
            problems.append(f"- {name}: exit status {run.exit_code}, expected {wanted_exit}")
    return problems


def unjudged_rows(table, runs, missing):
    """The rows that name cases of the suites not built: those no run reports."""
    if not missing:
        return set()
    reported = set().union(*(run.cases for run in runs))
    return {name for name in table.cases if name not in reported}


def lingering_processes(platform, spellings):
    """Processes that still mention the scratch directory once they had a moment to end.

    A faulty variant's detached agent loop ends by itself when it sees its home gone,
    but a loop that polls for that sees it only after its next look; the moment keeps
    that look from counting as a process left running.
    """
    deadline = time.monotonic() + LINGER_SECONDS
    while (found := platform.processes_mentioning(spellings)) and time.monotonic() < deadline:
        time.sleep(0.1)
    return found


def leftover_problems(scratch, stragglers):
    problems = [f"- {what} remains: {line}" for what, line in sorted(stragglers.items())]
    problems += [f"- left in TMPDIR: {name}" for name in sorted(os.listdir(scratch))]
    return problems


def clean_up(platform, scratch, spellings):
    deadline = time.monotonic() + 5
    while platform.processes_mentioning(spellings) and time.monotonic() < deadline:
        platform.kill_processes_mentioning(spellings)
        time.sleep(0.05)
    shutil.rmtree(scratch, ignore_errors=True)


def run_checked(live, platform, executable, harness_args):
    """One executable's run, and what it left behind."""
    scratch = tempfile.mkdtemp(prefix="rook-fault-run-")
    spellings = platform.spellings(scratch)
    try:
        arguments = ["--format", "json", "--color", "never", *harness_args]
        run = run_suite(live, platform, executable, arguments, scratch)
        stragglers = lingering_processes(platform, spellings)
        return run, leftover_problems(scratch, stragglers)
    finally:
        clean_up(platform, scratch, spellings)


@dataclass
class Invocation:
    table_path: str
    executables: list
    # The executables given with --suite-if-built that do not exist.
    missing: list
    harness_args: list
    platform: Platform


def parse_arguments(arguments):
    harness_args = []
    if "--" in arguments:
        split = arguments.index("--")
        arguments, harness_args = arguments[:split], arguments[split + 1:]
    platform = Platform()
    positional = []
    optional = []
    for argument in arguments:
        name, equals, value = argument.partition("=")
        if not argument.startswith("--"):
            positional.append(argument)
        elif name == "--back-end" and value in BACK_ENDS:
            platform.back_end = value
        elif name == "--emulator" and equals:
            platform.emulator.append(value)
        elif name == "--path-prefix" and equals:
            platform.path_prefix = value
        elif name == "--temp-dir-launcher" and equals:
            platform.temp_dir_launcher = value
        elif name == "--process-scan" and equals:
            platform.process_scan = value
        elif name == "--suite-if-built" and equals:
            optional.append(value)
        elif argument == "--own-wine-prefix":
            platform.own_wine_prefix = True
        else:
            sys.exit(f"unknown option {argument}\n{__doc__}")
    if platform.emulator and platform.temp_dir_launcher is None:
        sys.exit(f"--emulator needs --temp-dir-launcher\n{__doc__}")
    if platform.own_wine_prefix and not any(
            word.startswith("WINEPREFIX=") for word in platform.emulator):
        sys.exit(f"--own-wine-prefix needs an emulator word WINEPREFIX=DIR\n{__doc__}")
    if not positional or len(positional) + len(optional) < 2:
        sys.exit(__doc__)
    built = [path for path in optional if os.path.exists(path)]
    missing = [path for path in optional if path not in built]
    return Invocation(positional[0], positional[1:] + built, missing, harness_args, platform)


def main(argv):
    invocation = parse_arguments(argv[1:])
    table = parse_table(invocation.table_path, invocation.platform.back_end)
    if not invocation.platform.own_wine_prefix:
        return judged(invocation, table)
    with own_wine_prefix(invocation.platform.emulator) as emulator:
        invocation.platform.emulator = emulator
        return judged(invocation, table)


def judged(invocation, table):
    # A variant that crashes must not leave a core file in the working directory. Set
    # here, before any thread starts, and inherited by every run.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    live = LiveRuns()
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, live.pass_on)
    # The runs mostly wait on their programs' time limits, so they wait together; each
    # has its own scratch directory.
    executables = invocation.executables
    with ThreadPoolExecutor(max_workers=len(executables)) as pool:
        outcomes = list(pool.map(
            lambda path: run_checked(live, invocation.platform, path, invocation.harness_args),
            executables))
    if live.ended_by is not None:
        print(f"interrupted by {signal.Signals(live.ended_by).name}; the runs were ended")
        return 128 + live.ended_by
    runs = [run for run, _ in outcomes]
    unjudged = unjudged_rows(table, runs, invocation.missing)
    for name in unjudged:
        del table.cases[name]
    problems = [problem for _, leftovers in outcomes for problem in leftovers]
    problems = verdict_problems(table, runs) + problems
    for note in table.notes:
        print(f"note: {note}")
    for path in invocation.missing:
        print(f"note: {os.path.basename(path)} is not built; "
              f"{len(unjudged)} row(s) naming cases no run reports are not judged")
    failed = sum(len(run.failures) for run in runs)
    table_name = os.path.basename(invocation.table_path)
    print(f"{failed} case(s) failed, as listed in {table_name}"
          if not problems else f"mismatch against {invocation.table_path}:")
    for problem in problems:
        print(problem)
    for run in runs:
        if problems and run.other_output.strip():
            print(f"harness output besides its events, of {os.path.basename(run.executable)}:\n"
                  + run.other_output)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
