#!/usr/bin/env python3
"""Mutation testing of the reference rook.exe against the integration suites.

Enumerates mutation sites over C++ sources, applies each chosen mutant to a scratch
copy of the tree, rebuilds rook.exe there and judges it with handoff_integration and
handoff_contract (and, for the mutants both miss, the unit tests of src/rook and
src/handoff). One JSON line per mutant; a rerun with the same output skips what is
recorded. See README.md beside this file.
"""

from __future__ import annotations

import argparse
import contextlib
import ctypes
import difflib
import fnmatch
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from sites import OPERATORS, Site, sites_in_text  # noqa: E402
from summary import format_summary, read_judgments, read_results, summarize  # noqa: E402

DEFAULT_SOURCES = ("src/rook/*.cpp", "src/handoff/*.cpp")
SUITES = (("handoff_integration", "tests/handoff_integration/handoff_integration"),
          ("handoff_contract", "tests/handoff_contract/handoff_contract"))
UNIT_DIRS = ("tests/unit/rook", "tests/unit/handoff")
PR_SET_CHILD_SUBREAPER = 36
GRACE_SECONDS = 10


class Interrupted(Exception):
    def __init__(self, signum: int):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


class SetupError(ValueError):
    """A request or a tree the tool cannot work with; argparse reports one raised by a
    type= converter as a usage error."""


# --- choosing mutants ------------------------------------------------------------------

def source_files(root: Path, patterns: list[str]) -> list[Path]:
    files: set[Path] = set()
    for pattern in patterns:
        matched = sorted(p for p in root.glob(pattern) if p.is_file())
        if not matched:
            raise SetupError(f"no source file matches {pattern!r} under {root}")
        files.update(matched)
    return sorted(files)


def enumerate_sites(root: Path, patterns: list[str]) -> list[Site]:
    found: list[Site] = []
    for path in source_files(root, patterns):
        text = path.read_text(encoding="utf-8", errors="surrogateescape")
        found.extend(sites_in_text(path.relative_to(root).as_posix(), text))
    return found


def parse_filters(expressions: list[str]) -> dict[str, list[str]]:
    filters: dict[str, list[str]] = {"file": [], "operator": [], "id": []}
    for expression in expressions:
        key, _, value = expression.partition("=")
        if key not in filters or not value:
            raise SetupError(
                f"--filter takes file=GLOB, operator=NAME or id=ID, not {expression!r}")
        if key == "operator" and value not in OPERATORS:
            raise SetupError(f"unknown operator {value!r}; known: {', '.join(OPERATORS)}")
        filters[key].append(value)
    return filters


def matches(file: str, operator: str, site_id: str, filters: dict[str, list[str]]) -> bool:
    """Whether a site (or the record of its mutant) passes every key of the filters."""
    return ((not filters["file"] or any(
        fnmatch.fnmatch(file, g) or fnmatch.fnmatch(Path(file).name, g) for g in filters["file"]))
            and (not filters["operator"] or operator in filters["operator"])
            and (not filters["id"] or site_id in filters["id"]))


def select_sites(sites: list[Site], filters: dict[str, list[str]],
                 seed: int | None, sample: int | None) -> list[Site]:
    """Filtered sites, then a seeded sample of them, kept in site order."""
    chosen = [s for s in sites if matches(s.file, s.operator, s.id, filters)]
    if sample is not None and sample < len(chosen):
        picked = set(random.Random(seed).sample(range(len(chosen)), sample))
        chosen = [s for i, s in enumerate(chosen) if i in picked]
    return chosen


def parse_shard(text: str) -> tuple[int, int]:
    """'K/N' as (K, N): the K-th (from 0) of N parts."""
    index, _, count = text.partition("/")
    try:
        k, n = int(index), int(count)
    except ValueError:
        raise SetupError(f"--shard wants K/N, got {text!r}") from None
    if n < 1 or not 0 <= k < n:
        raise SetupError(f"--shard {text}: K must be in 0..N-1")
    return k, n


def shard_of(sites: list[Site], shard: tuple[int, int] | None) -> list[Site]:
    """Every N-th site from the K-th: N runs with shards 0/N .. N-1/N share out a
    selection without overlap, each in a scratch tree of its own."""
    if shard is None:
        return sites
    k, n = shard
    return sites[k::n]


def site_diff(root: Path, site: Site) -> str:
    text = (root / site.file).read_text(encoding="utf-8", errors="surrogateescape")
    lines = difflib.unified_diff(text.splitlines(keepends=True),
                                 site.apply(text).splitlines(keepends=True),
                                 f"a/{site.file}", f"b/{site.file}", n=2)
    return f"# {site.id}\n" + "".join(lines)


# --- child processes -------------------------------------------------------------------

@dataclass
class Outcome:
    status: int | None  # exit status, or -N for signal N; None when timed out
    timed_out: bool
    seconds: float
    output: Path


@contextlib.contextmanager
def signals_held():
    """Holds Ctrl-C and SIGTERM back while cleaning up; they arrive right after."""
    held = {signal.SIGINT, signal.SIGTERM}
    signal.pthread_sigmask(signal.SIG_BLOCK, held)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, held)


def confined(argv: list[str]) -> list[str]:
    """A step that runs a mutated rook.exe, in a PID namespace of its own when it can be.

    A mutant may signal whatever process id it computes, and one that signals -1 ends
    every process its user may signal: run as root, as in a container, that is the whole
    machine, this tool and the shell that started it included. Inside its own namespace
    the step reaches nothing but itself (root may make one; others keep the risk)."""
    unshare = shutil.which("unshare")
    if os.geteuid() != 0 or unshare is None:
        return argv
    return [unshare, "--pid", "--fork", "--kill-child", "--mount-proc", *argv]


class Children:
    """Runs one child at a time in its own process group, and leaves none behind.

    The tool becomes a subreaper, so descendants that outlive their parent (a
    detached agent left by a mutant) come back to it and are ended after each step.
    """

    def __init__(self, log_dir: Path):
        self.log_dir = log_dir
        log_dir.mkdir(parents=True, exist_ok=True)
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def run(self, name: str, argv: list[str], timeout: float, cwd: Path | None = None,
            env: dict | None = None, isolated: bool = False) -> Outcome:
        output = self.log_dir / f"{name}.out"
        errors = output if name.endswith("build") else self.log_dir / f"{name}.err"
        # Each step gets a temporary folder of its own, emptied after it whatever the
        # step left there (a suite ended by SIGKILL cannot clean up).
        scratch_tmp = self.log_dir.parent / "tmp"
        shutil.rmtree(scratch_tmp, ignore_errors=True)
        scratch_tmp.mkdir(parents=True)
        env = dict(os.environ if env is None else env, TMPDIR=str(scratch_tmp))
        if isolated:
            argv = confined(argv)
        started = time.monotonic()
        with output.open("wb") as out, open(os.devnull if errors == output else errors, "wb") as err:
            # A mutant may write relative to where it runs (a data home that resolved
            # to a relative path): by default that is the step's own folder, never the
            # directory the tool was started from.
            process = subprocess.Popen(argv, cwd=cwd or scratch_tmp, env=env,
                                       stdin=subprocess.DEVNULL,
                                       stdout=out,
                                       stderr=subprocess.STDOUT if errors == output else err,
                                       start_new_session=True)
            try:
                status = process.wait(timeout=timeout)
                timed_out = False
            except subprocess.TimeoutExpired:
                status, timed_out = None, True
            finally:
                with signals_held():
                    self._end_group(process)
                    self.sweep()
                    shutil.rmtree(scratch_tmp, ignore_errors=True)
        return Outcome(status, timed_out, time.monotonic() - started, output)

    @staticmethod
    def _end_group(process: subprocess.Popen) -> None:
        """SIGTERM to the child's group (the harness then ends its own children), then SIGKILL."""
        for sig, wait in ((signal.SIGTERM, GRACE_SECONDS), (signal.SIGKILL, None)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=wait)
                if sig == signal.SIGTERM:
                    # The leader is gone; take what it left in its group down too.
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                return
            except subprocess.TimeoutExpired:
                continue

    @staticmethod
    def sweep() -> None:
        """Ends and reaps every process that was handed to this one as an orphan."""
        for _ in range(50):
            orphans = _children_of(os.getpid())
            if not orphans:
                return
            for pid in orphans:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            for pid in orphans:
                try:
                    os.waitpid(pid, 0)
                except ChildProcessError:
                    pass


def _children_of(parent: int) -> list[int]:
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[1]) == parent:
            pids.append(int(entry))
    return pids


# --- the scratch tree and its build ----------------------------------------------------

def sync_tree(source: Path, scratch: Path) -> None:
    """Makes `scratch` a copy of `source` (without build/ and .git), touching only what differs.

    Copies never keep the source's times: a file restored after a mutant must look
    newer than the objects built from the mutant.
    """
    wanted: set[Path] = set()
    for directory, subdirs, files in os.walk(source):
        here = Path(directory)
        relative = here.relative_to(source)
        if relative == Path("."):
            subdirs[:] = [d for d in subdirs if d not in ("build", ".git")]
        subdirs[:] = [d for d in subdirs if not (here / d).is_symlink()]
        for name in files:
            rel = relative / name
            wanted.add(rel)
            origin, copy = source / rel, scratch / rel
            if origin.is_symlink():
                continue
            if copy.exists() and copy.read_bytes() == origin.read_bytes():
                continue
            copy.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(origin, copy)
            shutil.copymode(origin, copy)
    for directory, _, files in os.walk(scratch):
        for name in files:
            rel = Path(directory).relative_to(scratch) / name
            if rel not in wanted:
                (scratch / rel).unlink()


class ScratchBuild:
    def __init__(self, args: argparse.Namespace, children: Children):
        self.source: Path = args.source
        self.scratch: Path = args.work / "src"
        self.build: Path = args.work / "build"
        self.args = args
        self.children = children

    def prepare(self) -> None:
        print(f"syncing {self.scratch} from {self.source}", flush=True)
        sync_tree(self.source, self.scratch)
        # The default preset's settings. Warnings stay warnings, so that a mutant that
        # only draws one is still judged; one object per source, so that a mutant
        # recompiles its own file only (unless --unity).
        self._checked("configure", ["cmake", "--preset", self.args.preset, "-B",
                                    str(self.build), "-DBUILD_TESTING=ON", "-DROOK_WERROR=OFF",
                                    f"-DROOK_UNITY_BUILD={'ON' if self.args.unity else 'OFF'}",
                                    "-DROOK_EXE="],
                      cwd=self.scratch)
        targets = ["rook_exe"] + [name for name, _ in SUITES] + self.unit_targets()
        self._checked("first-build", self.build_command(targets))

    def unit_targets(self) -> list[str]:
        return [f"{d}/all" for d in UNIT_DIRS if (self.scratch / d / "CMakeLists.txt").exists()]

    def build_command(self, targets: list[str]) -> list[str]:
        return ["cmake", "--build", str(self.build), "--parallel", str(self.args.jobs),
                "--target", *targets]

    def _checked(self, name: str, argv: list[str], cwd: Path | None = None) -> None:
        print("  $ " + " ".join(argv), flush=True)
        outcome = self.children.run(name + "-build", argv, self.args.build_timeout * 4, cwd=cwd)
        if outcome.status != 0:
            tail = outcome.output.read_text(errors="replace")[-3000:]
            raise SetupError(f"{name} failed (status {outcome.status}):\n{tail}")

    def unit_executables(self) -> list[Path]:
        found = []
        for d in UNIT_DIRS:
            folder = self.build / d
            if not folder.is_dir():
                continue
            for path in sorted(folder.iterdir()):
                if path.is_file() and os.access(path, os.X_OK) and _is_elf(path):
                    found.append(path)
        return found


def _is_elf(path: Path) -> bool:
    with path.open("rb") as f:
        return f.read(4) == b"\x7fELF"


# --- judging a build -------------------------------------------------------------------

def failed_cases_from_json(text: str) -> list[str]:
    failed = []
    for line in text.splitlines():
        try:
            event = json.loads(line)
        except json.JSONDecodeError:
            continue
        if isinstance(event, dict) and event.get("type") == "test" and event.get("event") == "failed":
            failed.append(event.get("name", "?"))
    return failed


def failed_gtests(report: Path) -> list[str]:
    try:
        data = json.loads(report.read_text())
    except (OSError, json.JSONDecodeError):
        return []
    failed = []
    for suite in data.get("testsuites", []):
        for test in suite.get("testsuite", []):
            if test.get("failures"):
                failed.append(f"{suite.get('name')}.{test.get('name')}")
    return failed


class Judge:
    def __init__(self, build: ScratchBuild, children: Children, args: argparse.Namespace):
        self.build = build
        self.children = children
        self.args = args
        self.suite_timeout: float = args.suite_timeout or 300
        self.unit_timeout: float = args.unit_timeout or 600

    def run_suite(self, name: str, relative: str) -> tuple[Outcome, list[str]]:
        argv = [str(self.build.build / relative), "--fail-if-no-tests", "--format", "json"]
        outcome = self.children.run(name, argv, self.suite_timeout, isolated=True)
        return outcome, failed_cases_from_json(outcome.output.read_text(errors="replace"))

    def run_units(self) -> tuple[Outcome | None, list[str], list[int]]:
        """All unit executables; the first that times out ends the step."""
        failed: list[str] = []
        statuses: list[int] = []
        last = None
        for executable in self.build.unit_executables():
            report = self.children.log_dir / f"{executable.name}.json"
            report.unlink(missing_ok=True)
            argv = [str(executable), f"--gtest_output=json:{report}", "--gtest_brief=1"]
            last = self.children.run(executable.name, argv, self.unit_timeout,
                                     cwd=executable.parent, isolated=True)
            if last.timed_out:
                return last, failed, statuses
            statuses.append(last.status)
            if last.status != 0:
                names = failed_gtests(report) or [f"{executable.name} (status {last.status})"]
                failed += [f"{executable.name}:{n}" for n in names]
        return last, failed, statuses

    def baseline(self) -> None:
        """The unmutated tree must pass everything; its times set the default bounds."""
        print("baseline: running the suites and unit tests on the unmutated tree", flush=True)
        longest = 0.0
        for name, relative in SUITES:
            outcome, failed = self.run_suite(name, relative)
            if outcome.timed_out or outcome.status != 0:
                raise SetupError(f"baseline: {name} does not pass unmutated "
                                 f"(status {outcome.status}, failed {failed}); see {outcome.output}")
            print(f"  {name}: passed in {outcome.seconds:.1f} s", flush=True)
            longest = max(longest, outcome.seconds)
        if not self.args.suite_timeout:
            self.suite_timeout = max(60.0, 4 * longest)
        started = time.monotonic()
        outcome, failed, _ = self.run_units()
        unit_seconds = time.monotonic() - started
        if failed or (outcome is not None and outcome.timed_out):
            raise SetupError(f"baseline: unit tests fail unmutated: {failed[:10]}")
        print(f"  unit tests: passed in {unit_seconds:.1f} s", flush=True)
        if not self.args.unit_timeout:
            self.unit_timeout = max(120.0, 4 * unit_seconds)
        print(f"  bounds: build {self.args.build_timeout:.0f} s, each suite "
              f"{self.suite_timeout:.0f} s, each unit executable {self.unit_timeout:.0f} s",
              flush=True)

    def judge(self, site: Site) -> dict:
        record = site.record()
        started = time.monotonic()
        # The suites too: the twenty's library checks call src/handoff directly, so a
        # mutant there is judged by them as well. Nothing else of rook links into a
        # suite, so for the rest only rook.exe is rebuilt.
        targets = ["rook_exe"] + [name for name, _ in SUITES]
        build = self.children.run("mutant-build", self.build.build_command(targets),
                                  self.args.build_timeout)
        record["build_seconds"] = round(build.seconds, 1)
        if build.status != 0:
            record["verdict"] = "build_failed"
            record["build_error"] = _first_error(build.output)
            return self._finish(record, started)
        record["suites"] = {}
        failing: list[str] = []
        for name, relative in SUITES:
            outcome, failed = self.run_suite(name, relative)
            record["suites"][name] = {"status": outcome.status, "timed_out": outcome.timed_out,
                                      "failed": failed, "seconds": round(outcome.seconds, 1)}
            failing += [f"{name}:{case}" for case in failed]
            if outcome.timed_out:
                record["verdict"], record["timeout_in"] = "timeout", name
                record["failing_cases"] = failing
                return self._finish(record, started)
        record["failing_cases"] = failing
        if record["suites"]["handoff_integration"]["status"] != 0:
            record["verdict"] = "killed_by_integration"
        elif record["suites"]["handoff_contract"]["status"] != 0:
            record["verdict"] = "killed_by_contract"
        else:
            self._judge_by_units(record)
        return self._finish(record, started)

    def _judge_by_units(self, record: dict) -> None:
        targets = self.build.unit_targets()
        if not targets:
            record["verdict"] = "survived"
            return
        build = self.children.run("unit-build", self.build.build_command(targets),
                                  self.args.build_timeout)
        if build.status != 0:
            record["verdict"] = "survived"
            record["unit_build_error"] = _first_error(build.output)
            return
        outcome, failed, statuses = self.run_units()
        record["unit"] = {"statuses": statuses, "failed": failed}
        if outcome is not None and outcome.timed_out:
            record["verdict"], record["timeout_in"] = "timeout", "unit"
        elif failed:
            record["verdict"] = "killed_by_unit"
            record["failing_cases"] = failed
        else:
            record["verdict"] = "survived"

    @staticmethod
    def _finish(record: dict, started: float) -> dict:
        record["seconds"] = round(time.monotonic() - started, 1)
        return record


def _first_error(log: Path) -> str:
    lines = log.read_text(errors="replace").splitlines()
    for line in lines:
        if "error" in line:
            return line.strip()[:300]
    return "\n".join(lines[-3:])[:300]


# --- the run ---------------------------------------------------------------------------

def run_mutants(args: argparse.Namespace, chosen: list[Site]) -> int:
    done = {r["id"] for r in read_results(args.output)}
    pending = [s for s in chosen if s.id not in done]
    print(f"{len(chosen)} mutants chosen, {len(chosen) - len(pending)} already in "
          f"{args.output}, {len(pending)} to run", flush=True)
    if not pending:
        return 0
    children = Children(args.work / "logs")
    build = ScratchBuild(args, children)
    build.prepare()
    judge = Judge(build, children, args)
    if not args.no_baseline:
        judge.baseline()
    args.output.parent.mkdir(parents=True, exist_ok=True)
    for number, site in enumerate(pending, 1):
        path = build.scratch / site.file
        original = path.read_text(encoding="utf-8", errors="surrogateescape")
        mutated = site.apply(original)
        try:
            path.write_text(mutated, encoding="utf-8", errors="surrogateescape")
            record = judge.judge(site)
        finally:
            with signals_held():
                path.write_text(original, encoding="utf-8", errors="surrogateescape")
        with args.output.open("a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")
            out.flush()
            os.fsync(out.fileno())
        cases = record.get("failing_cases") or []
        print(f"[{number}/{len(pending)}] {record['verdict']:<21} {record['seconds']:6.1f} s  "
              f"{site.id}  {site.original!r} -> {site.replacement!r}"
              + (f"  ({len(cases)} failing)" if cases else ""), flush=True)
    return 0


def parse_args(argv: list[str]) -> argparse.Namespace:
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(
        description="Mutation testing of rook.exe against the integration suites.")
    parser.add_argument("sources", nargs="*", default=list(DEFAULT_SOURCES),
                        help="globs of C++ sources relative to --source "
                             f"(default: {' '.join(DEFAULT_SOURCES)})")
    parser.add_argument("--source", type=Path, default=here.parents[1],
                        help="the source tree to mutate a copy of (default: this checkout)")
    parser.add_argument("--work", type=Path,
                        help="scratch copy, build and logs (default: SOURCE/build/mutation)")
    parser.add_argument("--output", type=Path,
                        help="results, one JSON line per mutant (default: WORK/results.jsonl)")
    parser.add_argument("--filter", action="append", default=[], metavar="KEY=VALUE",
                        help="file=GLOB, operator=NAME or id=ID; repeat: any value of a key, all keys")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--sample", type=int, help="run K of the selected sites, chosen by --seed")
    parser.add_argument("--shard", type=parse_shard, metavar="K/N",
                        help="run the K-th (from 0) of N disjoint parts of the selection; "
                             "give each part its own --work and --output")
    parser.add_argument("--list", action="store_true", help="print the selected sites and stop")
    parser.add_argument("--diff", action="store_true",
                        help="print each selected mutant as a unified diff and stop "
                             "(with --filter or --sample, to read survivors)")
    parser.add_argument("--summary", action="store_true", help="summarise --output (the mutants --filter selects) and stop")
    parser.add_argument("--verdicts", type=Path,
                        help="hand judgments of survivors: id<TAB>equivalent|unspecified|"
                             "real_fault<TAB>reason")
    parser.add_argument("--json", action="store_true", help="--summary as JSON")
    parser.add_argument("--preset", default="default", help="configure preset (default: default)")
    parser.add_argument("--unity", action="store_true",
                        help="build the scratch tree as unity sources, as the project does "
                             "by default (a faster first build, slower mutants)")
    parser.add_argument("--jobs", type=int, default=2, help="build parallelism (default: 2)")
    parser.add_argument("--build-timeout", type=float, default=600,
                        help="bound of one mutant's build in seconds (default: 600)")
    parser.add_argument("--suite-timeout", type=float,
                        help="bound of one suite run (default: 4x its baseline, at least 60 s)")
    parser.add_argument("--unit-timeout", type=float,
                        help="bound of one unit executable (default: 4x the baseline, at least 120 s)")
    parser.add_argument("--no-baseline", action="store_true",
                        help="skip the check that the unmutated tree passes")
    args = parser.parse_args(argv)
    args.source = args.source.resolve()
    args.work = (args.work or args.source / "build" / "mutation").resolve()
    args.output = (args.output or args.work / "results.jsonl").resolve()
    return args


def main(argv: list[str]) -> int:
    args = parse_args(argv)

    def interrupt(signum, _frame):
        raise Interrupted(signum)

    signal.signal(signal.SIGINT, interrupt)
    signal.signal(signal.SIGTERM, interrupt)
    try:
        if args.summary:
            judgments = read_judgments(args.verdicts) if args.verdicts else {}
            filters = parse_filters(args.filter)
            records = [r for r in read_results(args.output)
                       if matches(r["file"], r["operator"], r["id"], filters)]
            summary = summarize(records, judgments)
            print(json.dumps(summary, indent=2) if args.json else format_summary(summary))
            return 0
        sites = enumerate_sites(args.source, args.sources)
        chosen = shard_of(select_sites(sites, parse_filters(args.filter), args.seed,
                                       args.sample), args.shard)
        if args.list or args.diff:
            for site in chosen:
                print(site_diff(args.source, site) if args.diff else
                      f"{site.id}\t{site.original!r} -> {site.replacement!r}")
            print(f"{len(chosen)} of {len(sites)} sites", file=sys.stderr)
            return 0
        return run_mutants(args, chosen)
    except Interrupted as stop:
        print(f"\nstopped by {stop}; the scratch tree is restored", file=sys.stderr)
        return 128 + stop.signum
    except (SetupError, ValueError) as error:
        print(f"mutate.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
