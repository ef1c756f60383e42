"""Windows processes under an emulator (Wine) whose command line or environment
mentions a path, as the Windows program processes_mentioning sees them. Only a Windows
program reads a Windows process's environment: the host shows for each the
environment Wine was started with, not the one its Windows parent gave it.
"""

import os
import signal
import subprocess


def windows_processes_mentioning(emulator, scan_program, spellings, kill=False):
    """{pid: command line} of the Windows processes that mention one of `spellings`,
    each killed first when `kill` is true; None when the scan could not be made."""
    command = [*emulator, scan_program, *(["--kill"] if kill else []), *spellings]
    # A session of its own: a scan that hangs (under load a Wine program now and then
    # waits for ever on its server) is ended whole, with the emulator's processes that
    # hold its output open.
    scan = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, errors="replace",
                            start_new_session=True)
    try:
        output, _ = scan.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(scan.pid, signal.SIGKILL)
        scan.communicate()
        return None
    if scan.returncode != 0 and not kill:
        return None
    found = {}
    # Through the emulator its standard error arrives among these lines.
    for line in output.splitlines():
        pid_text, _, command_line = line.strip().partition(" ")
        if pid_text.isdigit():
            found[int(pid_text)] = command_line
    return found
