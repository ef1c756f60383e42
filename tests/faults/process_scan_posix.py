"""Processes whose argument vector mentions a path, as ps(1) shows them.

POSIX ps shows no environment, so a process that names the path only there (a
detached loop that keeps its home in HOME) is not found: a weaker check than the
Linux one, which also reads each environment.
"""

import os
import subprocess


def processes_mentioning(spellings):
    """{pid: command line} of every other process that mentions one of `spellings`."""
    listing = subprocess.run(["ps", "-A", "-ww", "-o", "pid=", "-o", "args="], capture_output=True,
                             text=True, errors="replace", timeout=30, check=True,
                             env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"})
    found = {}
    for line in listing.stdout.splitlines():
        pid_text, _, command_line = line.strip().partition(" ")
        if pid_text.isdigit() and int(pid_text) != os.getpid() and any(
                text in command_line for text in spellings):
            found[int(pid_text)] = command_line.strip()
    return found
