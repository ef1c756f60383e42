"""Windows processes under an emulator (Wine) whose command line or environment
mentions a path, as the Windows program processes_mentioning sees them. Only a Windows
program reads a Windows process's environment: the host shows for each the
environment Wine was started with, not the one its Windows parent gave it.
"""

import subprocess


def windows_processes_mentioning(emulator, scan_program, spellings, kill=False):
    """{pid: command line} of the Windows processes that mention one of `spellings`,
    each killed first when `kill` is true; None when the scan could not be made."""
    command = [*emulator, scan_program, *(["--kill"] if kill else []), *spellings]
    try:
        listing = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, errors="replace", timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if listing.returncode != 0 and not kill:
        return None
    found = {}
    # Through the emulator its standard error arrives among these lines.
    for line in listing.stdout.splitlines():
        pid_text, _, command_line = line.strip().partition(" ")
        if pid_text.isdigit():
            found[int(pid_text)] = command_line
    return found
