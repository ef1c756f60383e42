"""A Wine prefix of a check's own, so that its runs have a Wine server of their own.

Wine runs one server per prefix, on one thread, and every Windows program of that
prefix waits on it for each call to the system. Checks that share a prefix under a
parallel CTest run hundreds of listening polls at once through that one server, each
looking at its inbox several times a second; the server then falls so far behind that
a poll cannot even claim its perch within a case's limit, and sound cases fail. A copy
per check spreads the checks over as many servers as there are checks.

The copy links the prefix's files rather than copying them (a prefix is hundreds of
megabytes, and Wine replaces rather than rewrites what it changes), except the registry
files, which its server saves. The file `wineserver` names a directory of the system's
temporary directory that holds a subdirectory for the server of each prefix (by the
prefix's device and inode) and is made on first use: the copy keeps that name, so
that its two suites, starting at once, do not race to make one, and its server's
subdirectory there is removed with the copy.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile

PREFIX_WORD = "WINEPREFIX="
# What the server of the original writes and owns.
NOT_SHARED = {"system.reg", "user.reg", "userdef.reg"}
SERVER_DIR_FILE = "wineserver"


def copy_prefix(original, copy):
    def linked_or_copied(source, target):
        if os.path.basename(source) in NOT_SHARED:
            return shutil.copy2(source, target)
        return os.link(source, target)

    shutil.copytree(original, copy, symlinks=True, copy_function=linked_or_copied,
                    dirs_exist_ok=True)


def server_dir_of(prefix):
    """Where the prefix's server keeps its socket and lock; None when it is not named."""
    try:
        with open(os.path.join(prefix, SERVER_DIR_FILE), encoding="utf-8") as named:
            name = named.read().strip()
    except OSError:
        return None
    if not name or os.sep in name:
        return None
    status = os.stat(prefix)
    return os.path.join(tempfile.gettempdir(), name,
                        f"server-{status.st_dev:x}-{status.st_ino:x}")


def end_server(emulator, prefix):
    """Ends the prefix's server and whatever still runs in it, and waits for that."""
    wine_dir = os.path.dirname(emulator[-1])
    server = shutil.which("wineserver", path=os.pathsep.join([wine_dir, os.environ["PATH"]]))
    if server is None:
        return
    environment = dict(os.environ, WINEPREFIX=prefix)
    for flag in ("-k", "-w"):
        try:
            subprocess.run([server, flag], env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            pass


@contextlib.contextmanager
def own_wine_prefix(emulator):
    """The emulator's words with its prefix swapped for a copy of it, for the block."""
    (index, word), = ((i, w) for i, w in enumerate(emulator) if w.startswith(PREFIX_WORD))
    original = word[len(PREFIX_WORD):]
    copy = tempfile.mkdtemp(prefix="rook-fault-wine-")
    server_dir = None
    try:
        copy_prefix(original, copy)
        server_dir = server_dir_of(copy)
        yield [*emulator[:index], PREFIX_WORD + copy, *emulator[index + 1:]]
    finally:
        end_server(emulator, copy)
        if server_dir is not None:
            shutil.rmtree(server_dir, ignore_errors=True)
        shutil.rmtree(copy, ignore_errors=True)
