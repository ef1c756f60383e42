#!/usr/bin/env python3
"""Reads a JSON report stream as converters of libtest's json format read it
(cargo2junit's rules) and says what such a converter would make of it.

A line that does not start with '{' is passed over. Every other line is one event,
matched as a suite event first and as a test event otherwise, passing over members
the converter does not know:
  suite "started" with test_count; suite "ok" or "failed" with passed and failed;
  test "started", "ok", "failed", "ignored" or "timeout" with a name; a test's
  exec_time is a number or a text ending in "s", its stdout and stderr texts.
A suite starts only when none is open; a test event stands only inside a suite; a
test starts once, and ends with "ok", "failed" or "ignored" only once started; a
suite ends only once every test it started has ended.

Usage: libtest_stream_check.py FILE. Prints a JSON summary of the converted report
({"suites": N, "complete": B, "tests": N, "failures": N, "skipped": N, "cases":
{name: outcome}, "failure_stdout": {name: text}}) and exits 0, or prints why the
stream breaks the rules and exits 1.
"""
import json
import sys

TEST_EVENTS = ("started", "ok", "failed", "ignored", "timeout")


class Broken(Exception):
    pass


def is_count(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def as_suite_event(event):
    kind = event.get("event")
    if kind == "started" and is_count(event.get("test_count")):
        return kind
    if kind in ("ok", "failed") and is_count(event.get("passed")) and is_count(event.get("failed")):
        return kind
    return None


def check_test_event(event, line_number):
    if event.get("event") not in TEST_EVENTS or not isinstance(event.get("name"), str):
        raise Broken(f"line {line_number}: neither a suite nor a test event: {event}")
    exec_time = event.get("exec_time")
    if exec_time is not None and not (
        isinstance(exec_time, (int, float)) and not isinstance(exec_time, bool)
        or isinstance(exec_time, str) and exec_time.endswith("s")
    ):
        raise Broken(f"line {line_number}: exec_time is neither seconds nor a text in s")
    for member in ("stdout", "stderr"):
        if event.get(member) is not None and not isinstance(event[member], str):
            raise Broken(f"line {line_number}: {member} is not a text")


def convert(lines):
    summary = {"suites": 0, "complete": False, "tests": 0, "failures": 0, "skipped": 0,
               "cases": {}, "failure_stdout": {}}
    in_suite = False
    open_tests = set()
    for line_number, line in enumerate(lines, 1):
        if not line.lstrip().startswith("{"):
            continue
        try:
            event = json.loads(line)
        except ValueError as error:
            raise Broken(f"line {line_number}: not JSON: {error}")
        if not isinstance(event, dict):
            raise Broken(f"line {line_number}: not an object")
        suite_event = as_suite_event(event)
        if suite_event == "started":
            if in_suite or open_tests:
                raise Broken(f"line {line_number}: a suite started inside a suite")
            in_suite = True
            summary["suites"] += 1
            summary["complete"] = False
            continue
        if suite_event is not None:
            if not in_suite:
                raise Broken(f"line {line_number}: a suite ended outside of a suite")
            if open_tests:
                raise Broken(f"line {line_number}: the suite ended with tests still open: "
                             f"{sorted(open_tests)}")
            in_suite = False
            summary["complete"] = True
            continue
        check_test_event(event, line_number)
        if not in_suite:
            raise Broken(f"line {line_number}: a test event outside of a suite")
        name, kind = event["name"], event["event"]
        if kind == "timeout":
            continue
        if kind == "started":
            if name in open_tests:
                raise Broken(f"line {line_number}: {name} started twice")
            open_tests.add(name)
            continue
        if name not in open_tests:
            raise Broken(f"line {line_number}: {name} ended ({kind}) without having started")
        open_tests.remove(name)
        summary["cases"][name] = kind
        if kind == "ignored":
            continue
        summary["tests"] += 1
        if kind == "failed":
            summary["failures"] += 1
            summary["failure_stdout"][name] = event.get("stdout") or ""
    summary["skipped"] = sum(1 for kind in summary["cases"].values() if kind == "ignored")
    return summary


def main():
    if len(sys.argv) != 2:
        print("usage: libtest_stream_check.py FILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8", errors="replace") as stream:
        lines = stream.read().splitlines()
    try:
        summary = convert(lines)
    except Broken as why:
        print(why)
        return 1
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
