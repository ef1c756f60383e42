"""Processes whose argument vector or environment mentions a path, read from /proc."""

import os


def processes_mentioning(path):
    """{pid: command line} of every other process that mentions `path`."""
    needle = os.fsencode(path)
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{entry}/{part}", "rb") as source:
                    if needle in source.read():
                        found[int(entry)] = _command_line_of(entry)
                        break
            except OSError:
                continue
    return found


def _command_line_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as source:
            return source.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return "?"
