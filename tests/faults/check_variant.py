#!/usr/bin/env python3
"""Runs integration executables side by side and judges their verdicts together
against one expected table.

usage: check_variant.py EXPECTED_TABLE EXECUTABLE... [-- HARNESS_ARG...]

Each run gets TMPDIR set to a fresh, empty directory. The check passes when the
failing cases of all runs and the first line of each failure message match the
table, every run reports its end and exits as its share of the table demands, each
directory is empty afterwards and no process mentioning it remains. Whatever the
verdict, the directories are removed and such processes are killed.

Table lines (blank lines and lines starting with '#' are skipped):
    <case> exact "<first line of the failure message>"
    <case> prefix "<start of that first line>"
    uncaught "<why no case catches the fault>"
    tolerated "<why every case must still pass>"
Texts are JSON strings, so trailing blanks and non-ASCII text stay exact. Case
names are unique across the executables. Cases not listed must pass (or stay
ignored).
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

if sys.platform.startswith("linux"):
    from process_scan_linux import processes_mentioning
else:
    from process_scan_posix import processes_mentioning

RUN_BOUND_SECONDS = 240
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


def parse_table(path):
    table = Table()
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parse_table_line(table, line, f"{path}:{number}")
    return table


def parse_table_line(table, line, where):
    try:
        keyword, _, rest = line.partition(" ")
        if keyword in NOTE_KINDS:
            table.notes.append(f"{NOTE_KINDS[keyword]}: {json.loads(rest)}")
            return
        name, mode, text = line.split(" ", 2)
        if mode not in ("exact", "prefix"):
            raise ValueError(f"unknown match mode {mode!r}")
        if name in table.cases:
            raise ValueError(f"case {name} listed twice")
        table.cases[name] = Expectation(mode, json.loads(text))
    except ValueError as error:
        sys.exit(f"{where}: malformed table line: {error}")


@dataclass
class Run:
    executable: str
    exit_code: object
    cases: set
    failures: dict
    finished: bool
    stderr: str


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


def run_suite(live, command, scratch):
    environment = dict(os.environ, TMPDIR=scratch)
    child = live.start(command, environment)
    try:
        out, err = child.communicate(timeout=RUN_BOUND_SECONDS)
        exit_code = child.returncode
    except subprocess.TimeoutExpired:
        signal_group(child, signal.SIGKILL)
        out, err = child.communicate()
        exit_code = f"killed after {RUN_BOUND_SECONDS} s"
    finally:
        live.finished(child)
    cases, failures, finished = read_events(out.decode("utf-8", "replace"))
    return Run(command[0], exit_code, cases, failures, finished, err.decode("utf-8", "replace"))


def read_events(output):
    cases = set()
    failures = {}
    finished = False
    # Only a line feed ends an event; splitlines() would also split at U+2028 and kin.
    for line in output.split("\n"):
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("type") == "suite" and event.get("event") in ("ok", "failed"):
            finished = True
        if event.get("type") == "test" and "name" in event:
            cases.add(event["name"])
        if event.get("type") == "test" and event.get("event") == "failed":
            failures[event["name"]] = event.get("message", "").split("\n", 1)[0]
    return cases, failures, finished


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
            problems.append(f"- the run of {name} did not report its end (no final suite event)")
        wanted_exit = HARNESS_FAILED if run.cases & set(table.cases) else 0
        if run.exit_code != wanted_exit:
            problems.append(f"- {name}: exit status {run.exit_code}, expected {wanted_exit}")
    return problems


def lingering_processes(scratch):
    """Processes that still mention the scratch directory once they had a moment to end.

    A faulty variant's detached agent loop ends by itself when it sees its home gone,
    but a loop that polls for that sees it only after its next look; the moment keeps
    that look from counting as a process left running.
    """
    deadline = time.monotonic() + LINGER_SECONDS
    while (found := processes_mentioning(scratch)) and time.monotonic() < deadline:
        time.sleep(0.1)
    return found


def leftover_problems(scratch, stragglers):
    problems = [f"- process {pid} remains: {line}" for pid, line in sorted(stragglers.items())]
    problems += [f"- left in TMPDIR: {name}" for name in sorted(os.listdir(scratch))]
    return problems


def clean_up(scratch):
    deadline = time.monotonic() + 5
    while (found := processes_mentioning(scratch)) and time.monotonic() < deadline:
        for pid in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)
    shutil.rmtree(scratch, ignore_errors=True)


def run_checked(live, executable, harness_args):
    """One executable's run, and what it left behind."""
    scratch = tempfile.mkdtemp(prefix="rook-fault-run-")
    try:
        command = [executable, "--format", "json", "--color", "never", *harness_args]
        run = run_suite(live, command, scratch)
        stragglers = lingering_processes(scratch)
        return run, leftover_problems(scratch, stragglers)
    finally:
        clean_up(scratch)


def main(argv):
    arguments = argv[1:]
    harness_args = []
    if "--" in arguments:
        split = arguments.index("--")
        arguments, harness_args = arguments[:split], arguments[split + 1:]
    if len(arguments) < 2:
        sys.exit(__doc__)
    table_path, executables = arguments[0], arguments[1:]
    table = parse_table(table_path)
    # A variant that crashes must not leave a core file in the working directory. Set
    # here, before any thread starts, and inherited by every run.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    live = LiveRuns()
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, live.pass_on)
    # The runs mostly wait on their programs' time limits, so they wait together; each
    # has its own scratch directory.
    with ThreadPoolExecutor(max_workers=len(executables)) as pool:
        outcomes = list(pool.map(lambda path: run_checked(live, path, harness_args),
                                 executables))
    if live.ended_by is not None:
        print(f"interrupted by {signal.Signals(live.ended_by).name}; the runs were ended")
        return 128 + live.ended_by
    runs = [run for run, _ in outcomes]
    problems = [problem for _, leftovers in outcomes for problem in leftovers]
    problems = verdict_problems(table, runs) + problems
    for note in table.notes:
        print(f"note: {note}")
    failed = sum(len(run.failures) for run in runs)
    print(f"{failed} case(s) failed, as listed in {os.path.basename(table_path)}"
          if not problems else f"mismatch against {table_path}:")
    for problem in problems:
        print(problem)
    for run in runs:
        if problems and run.stderr.strip():
            print(f"harness stderr of {os.path.basename(run.executable)}:\n" + run.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
