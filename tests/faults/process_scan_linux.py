"""Processes whose argument vector or environment mentions a path, read from /proc.

Under Wine every Windows process is a process here too, whose argument vector reads
as its Windows command line, so the path's Windows spelling finds it by that; its
environment here is the one Wine was started with, not its Windows one
(process_scan_wine.py asks a Windows program for that).
"""

import os


def processes_mentioning(spellings):
    """{pid: command line} of every other process that mentions one of `spellings`."""
    needles = [os.fsencode(text) for text in spellings]
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{entry}/{part}", "rb") as source:
                    text = source.read()
            except OSError:
                continue
            if any(needle in text for needle in needles):
                found[int(entry)] = _command_line_of(entry)
                break
    return found


def _command_line_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as source:
            return source.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return "?"
