"""Files put in place whole: written to a temporary beside the target, then renamed over it,
so that a reader never sees half of one and a failure leaves the old file as it was. The
file gets the permissions of any new file (0666 less the umask), as a plain open would give.

Every writer of the package and its tools goes through here, and a tool checks its targets
with check_target (or check_targets, for several) before any run starts:

- a target that exists and is not a regular file (a device, a named pipe, a directory, a
  socket, or a link to one of them) is refused, naming it, and nothing is written; a link to
  a regular file is replaced by the new file, as the command line replaces its results;
- a target whose folder does not exist is refused;
- write_together puts several files in place as a set: every one is written whole to its
  temporary before any is renamed, and the same target named twice is refused.

A temporary is named ".<name>.<8 hex digits>.pexa-tmp" in the target's folder and held
under an exclusive lock (flock) while it is written. A temporary that a killed writer left
holds no lock: the next write of the same target removes it.
"""

import fcntl
import os
from pathlib import Path
import secrets
import stat

from .arguments import Error

SUFFIX = ".pexa-tmp"
_TOKEN_DIGITS = 8

# The temporaries this process is writing, by path.
_live = set()


def file_kind(mode):
    if stat.S_ISFIFO(mode):
        return "a named pipe"
    if stat.S_ISCHR(mode):
        return "a character device"
    if stat.S_ISBLK(mode):
        return "a block device"
    if stat.S_ISDIR(mode):
        return "a directory"
    if stat.S_ISSOCK(mode):
        return "a socket"
    return "not a regular file"


def _label(path, name):
    return f"{name}: {path}" if name else str(path)


def _path(path, name):
    if not isinstance(path, (str, os.PathLike)) or isinstance(path, bytes):
        raise Error(f"{name or 'path'}: needs the path of a file to write, not {path!r}")
    path = Path(path)
    if not path.name or path.name in (".", ".."):
        raise Error(f"{_label(path, name)}: names a folder, not a file to write")
    return path


def check_target(path, name=None):
    """Refuses (pexa.Error naming `name`, the argument, and the path) a target that cannot be
    replaced by a regular file: one that exists and is not a regular file, or follows a link
    to one that is not, or whose folder does not exist. Returns the path as a Path."""
    path = _path(path, name)
    try:
        mode = os.stat(path).st_mode  # follows links: a link to a device is a device
    except FileNotFoundError:
        mode = None  # nothing there, or a link to nothing: a new file takes its place
    except OSError as e:
        raise Error(f"{_label(path, name)}: cannot write it: {e.strerror}") from None
    if mode is not None and not stat.S_ISREG(mode):
        raise Error(f"{_label(path, name)}: cannot write it: it is {file_kind(mode)}, not a "
                    f"regular file")
    folder = path.parent
    if not folder.is_dir():
        raise Error(f"{_label(path, name)}: cannot write it: the folder {folder} does not "
                    f"exist")
    if not os.access(folder, os.W_OK | os.X_OK):
        raise Error(f"{_label(path, name)}: cannot write it: the folder {folder} is not "
                    f"writable")
    return path


def check_folder(path, name=None):
    """Refuses (pexa.Error naming `name` and the path) a folder to write files into that
    exists and is not a folder (or a link to one). A folder that does not exist yet is
    made by its writer. Returns the path as a Path."""
    if not isinstance(path, (str, os.PathLike)) or isinstance(path, bytes):
        raise Error(f"{name or 'folder'}: needs the path of a folder, not {path!r}")
    path = Path(path)
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return path
    except OSError as e:
        raise Error(f"{_label(path, name)}: cannot write into it: {e.strerror}") from None
    if not stat.S_ISDIR(mode):
        raise Error(f"{_label(path, name)}: cannot write into it: it is "
                    f"{'a regular file' if stat.S_ISREG(mode) else file_kind(mode)}, not a folder")
    return path


def _identity(path):
    """What tells two targets apart: the real folder and the name in it."""
    return os.path.realpath(path.parent), path.name


def check_targets(targets):
    """check_target for each (path, name) of `targets`, and the same file named twice
    refused. Returns the paths."""
    paths, seen = [], {}
    for path, name in targets:
        p = check_target(path, name)
        key = _identity(p)
        if key in seen:
            raise Error(f"{_label(p, name)}: the same file as {seen[key]}; each output needs "
                        f"a file of its own")
        seen[key] = _label(p, name)
        paths.append(p)
    return paths


def _is_temporary_of(entry, name):
    head, tail = f".{name}.", SUFFIX
    if not (entry.startswith(head) and entry.endswith(tail)):
        return False
    token = entry[len(head):-len(tail)]
    return len(token) == _TOKEN_DIGITS and all(c in "0123456789abcdef" for c in token)


def remove_stale_temporaries(path):
    """Removes the temporaries of `path` that no live writer holds (left by a killed one)."""
    path = Path(path)
    folder = path.parent if str(path.parent) else Path(".")
    try:
        entries = [e for e in os.listdir(folder) if _is_temporary_of(e, path.name)]
    except OSError:
        return
    for entry in entries:
        stale = folder / entry
        try:
            fd = os.open(stale, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError:
            continue
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                continue
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            continue  # a writer is at work on it
        else:
            # Locked by us: no writer holds it. Remove it if the name is still this file.
            try:
                if os.stat(stale, follow_symlinks=False).st_ino == os.fstat(fd).st_ino:
                    os.unlink(stale)
            except OSError:
                pass
        finally:
            os.close(fd)


class _Temporary:
    """A new empty file beside path, created with the umask's permissions and locked while
    it lives."""

    def __init__(self, path):
        folder = path.parent if str(path.parent) else Path(".")
        while True:
            tmp = folder / f".{path.name}.{secrets.token_hex(_TOKEN_DIGITS // 2)}{SUFFIX}"
            try:
                fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
            except FileExistsError:
                continue
            except OSError as e:
                raise Error(f"{path}: cannot write it: {e.strerror}") from None
            fcntl.flock(fd, fcntl.LOCK_EX)
            # A cleaner that took the file for a stale one before the lock may have removed
            # it: then start again with another name.
            try:
                if os.stat(tmp, follow_symlinks=False).st_ino == os.fstat(fd).st_ino:
                    break
            except FileNotFoundError:
                pass
            os.close(fd)
        self.fd, self.path = fd, str(tmp)
        _live.add(self.path)

    def discard(self):
        if self.fd is not None:
            try:
                os.unlink(self.path)
            except FileNotFoundError:
                pass
            self.close()

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
            _live.discard(self.path)


def write_together(targets):
    """Writes several files as a set: targets is a list of (path, write, name), write(tmp)
    writing the whole file at the path tmp, name the argument for messages (or None). Every
    target is checked first (check_targets); then every file is written to its temporary,
    and only when all are whole are they renamed into place. A failure before that leaves
    every target as it was.

    A target that is a temporary this process is writing (a figure drawer handed the path
    of one) is written straight: the write that made it puts it in place, under its lock."""
    targets = list(targets)
    paths = check_targets([(path, name) for path, _, name in targets])
    temporaries = []  # (target, its temporary)
    try:
        for path, (_, write, _) in zip(paths, targets):
            if str(path) in _live:
                write(str(path))
                continue
            remove_stale_temporaries(path)
            tmp = _Temporary(path)
            temporaries.append((path, tmp))
            write(tmp.path)
        # Checked again at the last moment: a target may have changed meanwhile.
        check_targets([(path, name) for path, (_, _, name) in zip(paths, targets)])
        for path, tmp in temporaries:
            os.replace(tmp.path, path)
            tmp.close()
    except BaseException:
        for _, tmp in temporaries:
            tmp.discard()
        raise


def write_atomically(path, write, name=None):
    """Calls write(temporary_path) and renames the temporary over `path` (checked first with
    check_target; name: the argument for messages)."""
    write_together([(path, write, name)])


def write_csv(frame, path, name=None, **options):
    """A DataFrame as CSV, put in place whole."""
    write_atomically(path, lambda tmp: frame.to_csv(tmp, **options), name)


def png_writer(fig):
    """The write of a matplotlib figure as PNG, for write_together."""
    return lambda tmp: fig.savefig(tmp, format="png", dpi=110)


def save_figure(fig, path, name=None):
    """A matplotlib figure as PNG, put in place whole; the figure is closed then, written or
    not."""
    try:
        write_atomically(path, png_writer(fig), name)
    finally:
        import matplotlib.pyplot as plt  # loaded already: the figure was made with it
        plt.close(fig)
