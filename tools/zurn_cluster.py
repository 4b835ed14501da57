"""zurn-cluster: one zurn scan spread over several zurn processes, on this
machine or on the workers of a Dask cluster. (The program `zurn-cluster`
only loads this module, which Python keeps compiled.)

The files are listed by zurn itself (`zurn --list-targets -0 --json`: its
masks, walk rules and not-checked reasons), or taken from --files-from. The
list is cut into batches; each worker keeps one long-lived
`zurn --json --files-from - -0 --batch-marks` and feeds it batch after batch,
each batch ended by an empty entry that zurn answers with a `batch_end`
record (doc/json-lines.md). The JSON lines of all batches (schema 1) are
merged into one stream: one start record, the file records sorted by the
bytes of their paths, one summary. Results go to sorted runs on disk and are
merged at the end, so the memory of this program stays bounded whatever the
number of files. The exit status is zurn's (0 clean, 1 virus found, 2 error
or files not checked, 130 interrupted).

Every file is in exactly one batch and a batch's result is taken once, from
the attempt that finished, so nothing is counted twice. A batch whose zurn
dies (or whose Dask worker is lost) is run again by a fresh zurn; a batch that
keeps failing is reported with each of its files as not checked.

On one machine the whole run is one thread waiting on every pipe at once:
the start-up is what a local run costs beyond its zurns, so this module
imports little (json, argparse, subprocess and threading only on the paths
that need them) and starts its zurns with fork and exec, side by side.
"""

import bisect
import heapq
import os
import select
import sys
import time

VERSION = "@PROJECT_VERSION@"  # filled in when the build copies this program beside zurn

EXIT_CLEAN = 0
EXIT_VIRUS = 1
EXIT_ERROR = 2
EXIT_INTERRUPTED = 130

JSON_SCHEMA = 1  # the version of zurn's JSON lines this program reads

COUNTS = ("scanned", "infected", "removed", "not_checked", "errors", "looked_at")
BATCH_COUNTS = ("scanned", "infected", "removed", "not_checked", "errors")

# A batch names each file by its whole path, which the system refuses from
# PATH_MAX bytes on (zurn's own walk opens a deep file relative to its folder).
PATH_MAX = 4096
NOT_CHECKED_TOO_LONG = "path too long to be named in a file list (scan its folder with zurn itself)"

# Results kept in memory before they are written, sorted, as one run on disk.
RUN_RECORDS = 50000
# Dask: batches handed out but not yet merged, per worker.
BATCHES_IN_FLIGHT_PER_WORKER = 4
# Batches sent to one zurn ahead of the result being read: enough that a
# zurn still has work while this program waits for a processor on a busy
# machine (2 left the zurns idle; 4 to 8 measured alike).
BATCHES_SENT_AHEAD = 4
# On one machine: the first batch of each zurn, doubled batch after batch up
# to --batch-files, so that every zurn starts on the first paths listed.
FIRST_BATCH_FILES = 25
# Once the listing is over, a batch is at most the files left over this many
# batches per worker (but not below TAIL_BATCH_FILES): the zurns finish together.
TAIL_BATCHES_PER_WORKER = 3
TAIL_BATCH_FILES = 10
# Listed paths held before the listing is read on.
LISTED_AHEAD_FILES = 20000

READ_SIZE = 1 << 16


class BatchError(Exception):
    """A batch run that gave no usable result; it is run again."""


# ------------------------------------------------------- zurn's JSON lines

def _json():
    import json  # only for the rare record that is not read by its bytes

    return json


def _utf8_sequence_length(s, i):
    c = s[i]
    if 0xC2 <= c <= 0xDF:
        n, low = 2, 0x80
    elif 0xE0 <= c <= 0xEF:
        n, low = 3, 0x800
    elif 0xF0 <= c <= 0xF4:
        n, low = 4, 0x10000
    else:
        return 0
    if i + n > len(s):
        return 0
    cp = c & (0xFF >> (n + 1))
    for k in range(1, n):
        if s[i + k] & 0xC0 != 0x80:
            return 0
        cp = (cp << 6) | (s[i + k] & 0x3F)
    if cp < low or cp > 0x10FFFF or 0xD800 <= cp <= 0xDFFF:
        return 0
    return n


def json_path_literal(path):
    """The JSON string zurn writes for a path's bytes (schema 1, as
    cli/json_lines.cpp writes it): '"' and '\\' escaped, control characters
    as \\u00XX, valid UTF-8 as it is, each byte outside valid UTF-8 as the
    lone surrogate \\uDCXX. Only for the records this program writes itself."""
    out = ['"']
    i = 0
    while i < len(path):
        c = path[i]
        if c in (0x22, 0x5C):
            out.append("\\" + chr(c))
            i += 1
        elif c < 0x20 or c == 0x7F:
            out.append("\\u%04X" % c)
            i += 1
        elif c < 0x80:
            out.append(chr(c))
            i += 1
        else:
            n = _utf8_sequence_length(path, i)
            if n:
                out.append(path[i:i + n].decode("utf-8"))
                i += n
            else:
                out.append("\\u%04X" % (0xDC00 + c))
                i += 1
    out.append('"')
    return "".join(out)


def json_text(text):
    """A JSON string of a message (escaped as a path is)."""
    return json_path_literal(text.encode("utf-8", "surrogateescape"))


def shown_path(path):
    """A path for a message line: control characters as \\xHH, so that no
    name can start a line of its own."""
    return b"".join(b"\\x%02X" % c if c < 0x20 or c == 0x7F else bytes((c,)) for c in path)


def not_checked_line(path, reason):
    return ('{"record": "file", "path": %s, "result": "not_checked", "reason": %s, "virus": null, "action": null}'
            % (json_path_literal(path), json_text(reason))).encode("utf-8")


def parse_record(raw):
    """(line, object) of one JSON line of zurn; BatchError for a line that is
    not a JSON object with a `record` field."""
    json = _json()
    try:
        line = raw.decode("utf-8", "surrogatepass")  # lone surrogates are written escaped
        value = json.loads(line)
    except ValueError:
        raise BatchError("zurn wrote a line that is not JSON: %r" % raw[:200]) from None
    if not isinstance(value, dict) or not isinstance(value.get("record"), str):
        raise BatchError("zurn wrote a line that is not a record: %r" % raw[:200])
    return line, value


_FLAT_CONSTANTS = {b"true": True, b"false": False, b"null": None}
_NUMBER_BYTES = frozenset(b"0123456789.-+eE")


def flat_record(raw):
    """The fields of a record whose values are all numbers, true, false, null
    or strings without escapes, written as zurn writes them (`"key": value`
    joined by ", "), read from its bytes; anything else is parsed as JSON.
    BatchError for a line that is not a record."""
    if raw.startswith(b'{"record": "') and raw.endswith(b"}") and raw.count(b"{") == 1 and b"\\" not in raw \
            and b"[" not in raw:
        fields = {}
        for item in raw[1:-1].split(b", "):
            key, sep, value = item.partition(b": ")
            if not sep or len(key) < 2 or key[0] != 0x22 or key[-1] != 0x22 or b'"' in key[1:-1]:
                break
            if value[:1] == b'"':
                if len(value) < 2 or value[-1] != 0x22 or b'"' in value[1:-1]:
                    break
                fields[key[1:-1].decode("utf-8", "surrogatepass")] = value[1:-1].decode("utf-8", "surrogatepass")
            elif value in _FLAT_CONSTANTS:
                fields[key[1:-1].decode()] = _FLAT_CONSTANTS[value]
            elif value and _NUMBER_BYTES.issuperset(value):
                try:
                    number = int(value) if value.isdigit() or (value[0] == 0x2D and value[1:].isdigit()) \
                        else float(value)
                except ValueError:
                    break
                fields[key[1:-1].decode()] = number
            else:
                break
        else:
            return fields
    return parse_record(raw)[1]


START_OF_SCHEMA_1 = b'{"record": "start", "schema": 1'


def start_record_schema(raw):
    """The schema of a start record (zurn writes it first), or None for a
    line that is no start record."""
    if raw.startswith(START_OF_SCHEMA_1) and raw[len(START_OF_SCHEMA_1):len(START_OF_SCHEMA_1) + 1] in (b",", b"}"):
        return 1
    value = parse_record(raw)[1]
    return value.get("schema") if value["record"] == "start" else None


def record_path(value):
    path = value.get("path")
    return os.fsencode(path) if isinstance(path, str) else None


_ESCAPED = {0x22: '"', 0x5C: "\\", 0x2F: "/", 0x62: "\b", 0x66: "\f", 0x6E: "\n", 0x72: "\r", 0x74: "\t"}


def path_of_literal(raw, start):
    """(the path's bytes, the index after the literal) of the JSON string that
    starts after the quote before raw[start], as `json` and os.fsencode read
    it; None when it is not one a record can hold."""
    pieces = []
    i = start
    while True:
        quote = raw.find(b'"', i)
        slash = raw.find(b"\\", i, quote)
        if quote < 0:
            return None
        if slash < 0:
            pieces.append(raw[i:quote].decode("utf-8", "surrogateescape"))
            break
        pieces.append(raw[i:slash].decode("utf-8", "surrogateescape"))
        kind = raw[slash + 1] if slash + 1 < len(raw) else None
        if kind in _ESCAPED:
            pieces.append(_ESCAPED[kind])
            i = slash + 2
            continue
        if kind != 0x75:  # \u
            return None
        digits = raw[slash + 2:slash + 6]
        if len(digits) != 4 or not _is_hex(digits):
            return None
        code = int(digits, 16)
        i = slash + 6
        # A pair of surrogates is one character; a lone one is a byte outside UTF-8.
        if 0xD800 <= code <= 0xDBFF and raw[i:i + 2] == b"\\u" and _is_hex(raw[i + 2:i + 6]):
            low = int(raw[i + 2:i + 6], 16)
            if 0xDC00 <= low <= 0xDFFF:
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                i += 6
        pieces.append(chr(code))
    try:
        return "".join(pieces).encode("utf-8", "surrogateescape"), quote + 1
    except UnicodeError:
        return None


def _is_hex(digits):
    return len(digits) == 4 and all(c in b"0123456789abcdefABCDEF" for c in digits)


FILE_RECORD = b'{"record": "file", "path": "'
BATCH_END = b'{"record": "batch_end"'


def file_record_path(raw):
    """The path of a file record as its bytes, or None for a line that is no
    file record. A path literal without a backslash is the path's own bytes
    (zurn escapes with a backslash whatever is not valid UTF-8 or printable);
    one with escapes is decoded from its bytes as well. BatchError for a line
    that is not JSON."""
    if not raw.startswith(FILE_RECORD):
        return None
    if raw.endswith(b"}"):
        end = raw.find(b'"', len(FILE_RECORD))
        if end > 0 and raw.find(b"\\", len(FILE_RECORD), end) < 0:
            return raw[len(FILE_RECORD):end]
        decoded = path_of_literal(raw, len(FILE_RECORD))
        if decoded is not None and raw[decoded[1]:decoded[1] + 2] in (b", ", b"}"):
            return decoded[0]
    _, value = parse_record(raw)
    return record_path(value)


def file_record_paths(lines):
    """The path of each line, which must all be file records (BatchError
    otherwise): when none holds a backslash or a line that is no file
    record, by slicing alone."""
    if not lines:
        return []
    joined = b"\n".join(lines)
    if (b"\\" not in joined and joined.count(FILE_RECORD) == len(lines) and joined.endswith(b"}")
            and joined.count(b"}\n") == len(lines) - 1):
        start = len(FILE_RECORD)
        return [line[start:line.index(b'"', start)] for line in lines]
    paths = [file_record_path(line) for line in lines]
    for line, path in zip(lines, paths):
        if path is None:
            _, value = parse_record(line)
            raise BatchError("zurn wrote an unexpected %r record" % value["record"])
    return paths


def check_paths_given(reported, given):
    """BatchError unless every path reported is one given, each at most as
    often as it was given."""
    given_set = set(given)
    if given_set.issuperset(reported) and len(set(reported)) == len(reported):
        return
    left = {}
    for path in given:
        left[path] = left.get(path, 0) + 1
    for path in reported:
        if left.get(path, 0) <= 0:
            raise BatchError("zurn reported a path it was not given: %r" % path)
        left[path] -= 1


# ------------------------------------------------------------ child processes

# posix_spawn leaves ignored signals ignored: zurn gets the default action of
# these back, as a program started from a shell has it (Python ignores SIGPIPE).
# (_signal is what the signal module wraps, without its enum classes.)
from _signal import SIGKILL, SIGPIPE, SIGXFSZ  # noqa: E402


class Child:
    """A program started with pipes (non-blocking on this side) for the
    standard streams asked for; standard input is /dev/null otherwise, and
    standard error this program's.

    posix_spawn returns once the program is loaded, which costs milliseconds
    per process on some machines; with `forked` (only in a process without
    threads: the child runs Python up to the exec) this returns right after
    a fork, the programs load side by side, and confirm() says whether the
    program could be run."""

    def __init__(self, command, stdin=False, stderr=False, forked=False):
        self.stdin = self.stdout = self.stderr = None
        self.exec_error = None
        ours, theirs, actions = [], [], []
        try:
            if stdin:
                theirs_end, self.stdin = os.pipe()
                ours.append(self.stdin)
                theirs.append(theirs_end)
                actions.append((os.POSIX_SPAWN_DUP2, theirs_end, 0))
            else:
                actions.append((os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0))
            self.stdout, theirs_end = os.pipe()
            ours.append(self.stdout)
            theirs.append(theirs_end)
            actions.append((os.POSIX_SPAWN_DUP2, theirs_end, 1))
            if stderr:
                self.stderr, theirs_end = os.pipe()
                ours.append(self.stderr)
                theirs.append(theirs_end)
                actions.append((os.POSIX_SPAWN_DUP2, theirs_end, 2))
            program = os.fsencode(command[0])
            if forked:
                self.exec_error, theirs_end = os.pipe()
                theirs.append(theirs_end)
                self.pid = _fork_exec(program, command, actions, theirs_end)
            else:
                spawn = os.posix_spawn if b"/" in program else os.posix_spawnp
                self.pid = spawn(program, command, os.environ, file_actions=actions, setsigdef=(SIGPIPE, SIGXFSZ))
        except BaseException:
            for fd in ours:
                os.close(fd)
            if self.exec_error is not None:
                os.close(self.exec_error)
            raise
        finally:
            for fd in theirs:
                os.close(fd)
        for fd in ours:
            os.set_blocking(fd, False)
        self.args = command
        self.returncode = None

    def confirm(self):
        """OSError when a forked child could not run its program."""
        if self.exec_error is None:
            return
        said = b""
        while (data := os.read(self.exec_error, 64)):  # nothing but its end once the program runs
            said += data
        os.close(self.exec_error)
        self.exec_error = None
        if said:
            self.wait()
            error = int(said) if said.isdigit() else 0
            raise OSError(error, os.strerror(error), os.fsdecode(self.args[0]))

    def poll(self):
        if self.returncode is None:
            self.confirm_quietly()
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def confirm_quietly(self):
        if self.exec_error is not None:
            try:
                self.confirm()
            except OSError:
                pass

    def wait(self):
        if self.returncode is None:
            self.confirm_quietly()
            while True:
                try:
                    status = os.waitpid(self.pid, 0)[1]
                    break
                except ChildProcessError:
                    status = 0
                    break
            self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def kill(self):
        if self.poll() is None:
            try:
                os.kill(self.pid, SIGKILL)
            except ProcessLookupError:
                pass
        return self.wait()

    def close_input(self):
        if self.stdin is not None:
            os.close(self.stdin)
            self.stdin = None

    def close(self):
        """Ends it (killed when still running) and closes its pipes."""
        self.kill()
        self.close_input()
        for name in ("stdout", "stderr"):
            fd = getattr(self, name)
            if fd is not None:
                os.close(fd)
                setattr(self, name, None)


def _fork_exec(program, command, actions, report):
    """The pid of a child that sets up its standard streams as `actions`
    say, restores the signals Python ignores, and runs the program; an exec
    that fails writes its errno to `report`."""
    import _signal

    pid = os.fork()
    if pid:
        return pid
    try:
        for action in actions:
            if action[0] == os.POSIX_SPAWN_DUP2:
                os.dup2(action[1], action[2])
            else:
                fd = os.open(action[2], action[3], action[4])
                os.dup2(fd, action[1])
        for number in (SIGPIPE, SIGXFSZ):
            _signal.signal(number, _signal.SIG_DFL)
        if b"/" in program:
            os.execv(program, command)
        else:
            os.execvp(program, command)
    except BaseException as e:
        try:
            os.write(report, str(getattr(e, "errno", 0) or 0).encode())
        finally:
            os._exit(127)
    os._exit(127)


def read_ready(fd):
    """What the pipe holds now: b"" at its end, None when nothing is there yet."""
    try:
        return os.read(fd, READ_SIZE)
    except BlockingIOError:
        return None


def read_left(fd):
    """What a pipe whose writer has ended still holds."""
    taken = bytearray()
    while (data := read_ready(fd)):
        taken += data
    return bytes(taken)


def wait_on(fds, timeout=None):
    """Waits until one of `fds` (fd -> poll mask) is ready."""
    poller = select.poll()
    for fd, mask in fds.items():
        poller.register(fd, mask)
    return poller.poll(None if timeout is None else timeout * 1000)


# ---------------------------------------------------------------- the listing

def split_entries(pending, chunk, separator):
    """(the complete non-empty entries of pending + chunk, what is left after the last separator)."""
    entries = (pending + chunk).split(separator)
    pending = entries.pop()
    if b"" in entries:
        entries = [entry for entry in entries if entry]
    return entries, pending


class ZurnListing:
    """What a zurn run over `roots` would check, as zurn lists it, started
    now (beside whatever the caller does next). Read as it comes: chunks
    (paths, records) in zurn's walk order, `paths` the files to check,
    `records` (path, JSON line) of each entry it would not check. zurn's
    messages go to standard error as they come; its summary (errors, not
    checked, interrupted) is left in `listing`."""

    def __init__(self, zurn, flags, roots, listing, forked=False):
        self.process = Child([zurn, "--list-targets", "-0", "--json", *flags, "--", *roots], forked=forked)
        self.fd = self.process.stdout
        self.listing = listing
        self.pending = b""

    def close(self):
        self.process.close()

    def read(self):
        """The next chunk (paths, records), or None at the end (BatchError
        when the listing failed), or ([], []) when nothing is there yet."""
        data = read_ready(self.fd)
        if data is None:
            return [], []
        if not data:
            return self._end()
        entries, self.pending = split_entries(self.pending, data, b"\0")
        return self._chunk(entries)

    def _end(self):
        if self.pending:
            entries, self.pending = [self.pending], b""
            return self._chunk(entries)
        status = self.process.wait()
        self.process.close()
        if status not in (EXIT_CLEAN, EXIT_ERROR, EXIT_INTERRUPTED) or "errors" not in self.listing:
            raise BatchError("the listing by %s ended with status %d" % (os.fsdecode(self.process.args[0]), status))
        return None

    def _chunk(self, entries):
        records = []
        # A target is an absolute path, so begins with '/', which sorts
        # below the '{' of a record: the greatest entry tells.
        if entries and max(entries)[:1] == b"{":
            targets = []
            for entry in entries:
                if entry[:1] != b"{":
                    targets.append(entry)
                    continue
                path = file_record_path(entry)
                if path is not None:
                    records.append((path, entry))
                    continue
                value = flat_record(entry)
                if value["record"] == "summary":
                    self.listing.update(value)
            entries = targets
        return entries, records

    def __iter__(self):
        """Chunks as they come, waiting for each."""
        try:
            while True:
                wait_on({self.fd: select.POLLIN})
                chunk = self.read()
                if chunk is None:
                    return
                if chunk[0] or chunk[1]:
                    yield chunk
        finally:
            self.close()


class FileList:
    """The entries of a --files-from list (`-` is standard input), exact
    bytes, read as the list comes: chunks (paths, no records)."""

    def __init__(self, source, nul_separated):
        self.fd = 0 if source == "-" else os.open(source, os.O_RDONLY | os.O_CLOEXEC)
        self.owned = source != "-"
        if self.owned:
            os.set_blocking(self.fd, False)
        self.separator = b"\0" if nul_separated else b"\n"
        self.pending = b""

    def close(self):
        if self.owned and self.fd >= 0:
            os.close(self.fd)
        self.fd = -1

    def read(self):
        try:
            data = os.read(self.fd, READ_SIZE)
        except BlockingIOError:
            return [], []
        if not data:
            entries, self.pending = ([self.pending] if self.pending else []), b""
            if not entries:
                self.close()
                return None
            return entries, []
        entries, self.pending = split_entries(self.pending, data, self.separator)
        return entries, []

    def __iter__(self):
        try:
            while True:
                chunk = self.read()
                if chunk is None:
                    return
                if chunk[0]:
                    yield chunk
                else:
                    wait_on({self.fd: select.POLLIN})
        finally:
            self.close()


def cut_into_batches(chunks, max_files, max_bytes, on_record, on_listed=lambda paths: None):
    """Consecutive runs of at most max_files files and, when max_bytes is
    given, max_bytes bytes (a file larger than that makes a batch of its own;
    each file's size is then looked up), each as soon as it is complete, from
    chunks (paths, records) as the listing gives them. Records of what is not
    a file to check, and paths too long to be named in a list, go to
    on_record(path, line or None); the paths of each chunk go to on_listed,
    in the listing's order."""
    batch, batch_bytes = [], 0
    for paths, records in chunks:
        paths = take_listed(paths, records, on_record)
        if not paths:
            continue
        on_listed(paths)
        if max_bytes is None:  # sliced, not a file at a time
            taken = 0
            while taken < len(paths):
                room = max_files - len(batch)
                batch += paths[taken:taken + room]
                taken += room
                if len(batch) >= max_files:
                    yield batch
                    batch = []
            continue
        for path in paths:
            size = file_size(path)
            if batch and (len(batch) >= max_files or batch_bytes + size > max_bytes):
                yield batch
                batch, batch_bytes = [], 0
            batch.append(path)
            batch_bytes += size
    if batch:
        yield batch


def take_listed(paths, records, on_record):
    """The paths of a chunk that can be named in a batch; the records, and
    the paths too long to be named, go to on_record."""
    for path, line in records:
        on_record(path, line)
    if max(map(len, paths), default=0) >= PATH_MAX:
        for path in paths:
            if len(path) >= PATH_MAX:
                on_record(path, None)
        paths = [path for path in paths if len(path) < PATH_MAX]
    return paths


def file_size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return 0  # zurn says why it cannot check it


# ----------------------------------------------- one zurn fed batch after batch

class ZurnFeed:
    """One long-lived `zurn --json --files-from - -0 --batch-marks`: each batch
    is written as its NUL-ended paths and one empty entry; zurn answers with
    the batch's records and a `batch_end` record holding the batch's counts.
    Batches may be sent ahead of the results read, so that zurn has the next
    one while this side takes the last. Its input is written, and its
    standard output and error read, as each is ready (by the caller's wait
    on every pipe, or by run()), so no pipe can hold up the others."""

    def __init__(self, command, forked=False):
        self.process = Child(command, stdin=True, stderr=True, forked=forked)
        self.unsent = bytearray()
        self.out = bytearray()
        self.err = bytearray()
        self.start = None   # its start record, once read
        self.sent = []      # batches sent whose results are not taken, oldest first
        self.out_ended = False
        self.err_ended = False
        self.searched = 0   # where the search for the next batch_end goes on
        self.solo = False   # runs a batch again alone: takes no other meanwhile
        self.said = ""      # its standard error once it failed

    def send(self, paths):
        """Writes the batch, or its start: the rest goes while results are read."""
        self.sent.append(paths)
        self.unsent += b"\0".join(paths) + b"\0\0"
        self.push()

    def push(self):
        """Writes what the pipe takes now."""
        if not self.unsent or self.process.stdin is None:
            return
        try:
            written = os.write(self.process.stdin, self.unsent)
        except BlockingIOError:
            written = 0
        except OSError:  # a zurn that died: said by the reading
            written = len(self.unsent)
        del self.unsent[:written]

    def watched(self):
        """fd -> poll mask of the pipes to wait on."""
        fds = {}
        if not self.out_ended:
            fds[self.process.stdout] = select.POLLIN
        if not self.err_ended:
            fds[self.process.stderr] = select.POLLIN
        if self.unsent and self.process.stdin is not None:
            fds[self.process.stdin] = select.POLLOUT
        return fds

    def ready(self, fd):
        """The pipe fd is ready: written or read."""
        if fd == self.process.stdin:
            self.push()
            return
        data = read_ready(fd)
        if data is None:
            return
        if fd == self.process.stdout:
            self.out += data
            self.out_ended = not data
        else:
            self.err += data
            self.err_ended = not data

    def take_start(self):
        """Its start record, once its first line is in (None before);
        BatchError for another schema."""
        if self.start is None:
            end = self.out.find(b"\n")
            if end >= 0 and self.out.startswith(b'{"record": "start"'):
                line = bytes(self.out[:end])
                schema = start_record_schema(line)
                if schema != JSON_SCHEMA:
                    # As the options it refuses: nothing it writes can be read.
                    raise Refused("zurn writes JSON lines schema %r; this program reads schema %d"
                                  % (schema, JSON_SCHEMA))
                self.start = line
                del self.out[:end + 1]
        return self.start

    def result(self):
        """(the oldest batch sent, its result) once its batch_end is in, else
        None. The result: its records as (path, line), its counts, zurn's
        start record and its standard error since the last batch. BatchError
        when zurn's output ended first."""
        if not self.sent:
            return None
        self.take_start()
        searched = self.searched
        while True:
            at = self.out.find(BATCH_END, searched)
            if at < 0:
                self.searched = max(0, len(self.out) - len(BATCH_END))
                break
            # A record starts a line; a path's quotes are escaped, so no path holds this text.
            if at == 0 or self.out[at - 1] == 0x0A:
                end = self.out.find(b"\n", at)
                if end < 0:
                    self.searched = at
                    break
                lines = bytes(self.out[:end]).split(b"\n")
                del self.out[:end + 1]
                self.searched = 0
                return self._result(lines)
            searched = at + 1
        if self.out_ended:
            raise self.failure()
        return None

    def _result(self, lines):
        paths = self.sent.pop(0)
        value = flat_record(lines.pop())
        counts = {key: value.get(key, 0) for key in COUNTS}
        records = list(zip(file_record_paths(lines), lines))
        check_paths_given([path for path, _ in records], paths)
        if self.start is None:
            raise BatchError("zurn wrote no start record")
        return paths, {"records": records, "counts": counts, "start": self.start, "stderr": self.take_stderr(),
                       "status": EXIT_CLEAN}

    def take_stderr(self):
        taken = bytes(self.err)
        self.err.clear()
        return taken

    def failure(self):
        """The BatchError of a zurn that failed; it is ended."""
        status = self.process.kill()
        if not self.err_ended:
            self.err += read_left(self.process.stderr)
            self.err_ended = True
        self.process.close()
        self.said = self.take_stderr().decode(errors="replace").strip()
        return BatchError("zurn ended with status %d: %s" % (status, self.said[-500:]))

    def refused(self):
        """The reason zurn did not start (it ended with status 2 before its
        start record: options it refuses), or None. For a zurn that failed."""
        if self.start is not None or not self.out_ended or self.process.returncode != EXIT_ERROR:
            return None
        return self.said or "exit status %d" % EXIT_ERROR

    def run(self, paths):
        """One batch sent and its result received (a Dask worker's thread)."""
        self.send(paths)
        while (taken := self.result()) is None:
            for fd, _ in wait_on(self.watched()):
                self.ready(fd)
        return taken[1]

    def kill(self):
        self.process.close()


def close_feeds(feeds, timeout=60):
    """Ends the lists of these zurns, which write their summaries and exit;
    their last standard error is returned, in their order."""
    for feed in feeds:
        feed.push()
        feed.process.close_input()
    deadline = time.monotonic() + timeout
    while True:
        fds = {}
        owner = {}
        for feed in feeds:
            feed.out.clear()
            for fd, mask in feed.watched().items():
                fds[fd] = mask
                owner[fd] = feed
        left = deadline - time.monotonic()
        if not fds or left <= 0:
            break
        for fd, _ in wait_on(fds, left):
            owner[fd].ready(fd)
    said = b""
    for feed in feeds:
        if feed.out_ended and feed.err_ended:
            feed.process.wait()  # it has said all and is ending; one still writing after the wait is killed
        feed.process.close()
        said += feed.take_stderr()
    return said


def check_command(settings):
    """zurn as it checks a batch, but for how it is given the list."""
    command = [settings["zurn"], "--json", "--mode", settings["mode"], *settings["flags"]]
    if settings["jobs"] is not None and "--jobs" in settings["offered"]:
        command += ["--jobs", str(settings["jobs"])]
    if settings["by_content"]:
        command.append("--by-content")
    return command


def feed_command(settings):
    return check_command(settings) + ["-0", "--batch-marks", "--files-from", "-"]


def run_batch_in_own_process(paths, settings):
    """For a zurn without --batch-marks: one process per batch, given its list
    as a file. Returns what ZurnFeed.run returns."""
    import subprocess
    import tempfile

    command = check_command(settings)
    offered = settings["offered"]
    with tempfile.NamedTemporaryFile(prefix="zurn-batch-") as list_file:
        if "--files-from" in offered:
            nul = "-0" in offered
            list_file.write(b"".join(path + (b"\0" if nul else b"\n") for path in paths))
            list_file.flush()
            command += (["-0"] if nul else []) + ["--files-from", list_file.name]
        else:
            command += ["--"] + list(paths)
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    if run.returncode not in (EXIT_CLEAN, EXIT_VIRUS, EXIT_ERROR):
        raise BatchError("zurn ended with status %d: %s"
                         % (run.returncode, run.stderr.decode(errors="replace").strip()[-500:]))
    given = {}
    for path in paths:
        given[path] = given.get(path, 0) + 1
    records, start, counts = [], None, None
    for raw in run.stdout.splitlines():
        _, value = parse_record(raw)
        if value["record"] == "file":
            path = record_path(value)
            if given.get(path, 0) <= 0:
                raise BatchError("zurn reported a path it was not given: %r" % value.get("path"))
            given[path] -= 1
            records.append((path, raw))
        elif value["record"] == "start" and start is None:
            start = raw
        elif value["record"] == "summary" and counts is None:
            counts = {key: value.get(key, 0) for key in COUNTS}
        else:
            raise BatchError("zurn wrote an unexpected %r record" % value["record"])
    if start is None or counts is None:
        raise BatchError("zurn wrote no start record or no summary")
    return {"records": records, "counts": counts, "start": start, "stderr": run.stderr, "status": run.returncode}


def run_batches_in_own_processes(batches, settings, workers, retries, stop):
    """For a zurn without --batch-marks, on this machine: (batch, result,
    error) of each batch as it is done, `workers` at a time, each tried
    1 + `retries` times; once stop() is true, what is left is "interrupted"."""
    from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait

    def attempts(batch):
        for attempt in range(retries + 1):
            if stop():
                return batch, None, "interrupted"
            try:
                return batch, run_batch_in_own_process(batch, settings), None
            except (BatchError, OSError) as e:
                if attempt == retries:
                    return batch, None, e
        return batch, None, "interrupted"

    with ThreadPoolExecutor(workers) as pool:
        running = set()
        for batch in batches:
            running.add(pool.submit(attempts, batch))
            while len(running) >= workers * BATCHES_IN_FLIGHT_PER_WORKER:
                done, running = wait(running, return_when=FIRST_COMPLETED)
                for future in done:
                    yield future.result()
        for future in running:
            yield future.result()


# The options of zurn that this program uses where zurn offers them.
OPTIONS_USED = ("--files-from", "--jobs", "-0", "--batch-marks", "--list-targets", "--by-content")


def offered_options(zurn):
    """The options of OPTIONS_USED that zurn names in its --help. The zurn
    built with this program, beside it, offers them all: it is not asked."""
    if not VERSION.startswith("@") and zurn == _default_zurn():
        return list(OPTIONS_USED)
    help_run = Child([zurn, "--help"])
    try:
        text = b""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and wait_on({help_run.stdout: select.POLLIN}, deadline - time.monotonic()):
            data = read_ready(help_run.stdout)
            if not data:
                if data is None:
                    continue
                break
            text += data
    finally:
        help_run.close()
    return [o for o in OPTIONS_USED if o.encode() in text]


class StartProbe:
    """zurn started with the chosen options (database, mask) on an empty
    list, beside whatever this program does meanwhile; result() tells whether
    it starts. (On one machine the workers' own zurns tell.)"""

    def __init__(self, settings):
        import subprocess

        self.zurn = settings["zurn"]
        self.subprocess = subprocess
        self.process = subprocess.Popen([self.zurn, "--json", "--mode", settings["mode"], *settings["flags"],
                                         "--files-from", "/dev/null"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def result(self):
        """(its start record, None) or (None, the reason it does not start)."""
        try:
            out, err = self.process.communicate(timeout=60)
        except self.subprocess.SubprocessError as e:
            self.process.kill()
            self.process.wait()
            return None, "%s: %s" % (self.zurn, e)
        if self.process.returncode != EXIT_CLEAN:
            return None, err.decode(errors="replace").strip() or "exit status %d" % self.process.returncode
        try:
            starts = [raw for raw in out.splitlines() if start_record_schema(raw) is not None]
            if not starts or start_record_schema(starts[0]) != JSON_SCHEMA:
                return None, "zurn writes no start record of schema %d" % JSON_SCHEMA
        except BatchError as e:
            return None, str(e)
        return starts[0], None


def probe_zurn(settings):
    """Run once before any batch: the options zurn offers, and whether it
    starts with the chosen options. Returns (offered options, its start
    record, None) or (None, None, the reason it does not start)."""
    import subprocess

    try:
        offered = offered_options(settings["zurn"])
        if "--files-from" not in offered:
            return offered, None, None
        start, refusal = StartProbe(settings).result()
    except (OSError, subprocess.SubprocessError) as e:
        return None, None, "%s: %s" % (settings["zurn"], e)
    return (None, None, refusal) if refusal is not None else (offered, start, None)


# ------------------------------------------------------- on a Dask worker

def _worker_feeds(dask_worker=None):
    """The feeds this worker process keeps, one per run and worker thread."""
    if dask_worker is None:
        from distributed import get_worker

        dask_worker = get_worker()
    feeds = getattr(dask_worker, "zurn_cluster_feeds", None)
    if feeds is None:
        feeds = {}
        dask_worker.zurn_cluster_feeds = feeds
    return feeds


def run_batch_on_worker(paths, settings):
    """A Dask task: the batch checked by this worker thread's zurn, started at
    its first batch. A zurn that fails is dropped, so a retry starts afresh."""
    import threading

    if "--batch-marks" not in settings["offered"]:
        return run_batch_in_own_process(paths, settings)
    feeds = _worker_feeds()
    key = (settings["run"], threading.get_ident())
    feed = feeds.get(key)
    if feed is None:
        feed = feeds[key] = ZurnFeed(feed_command(worker_settings(settings)))
    try:
        return feed.run(paths)
    except BaseException:
        feeds.pop(key, None)
        feed.kill()
        raise


def worker_settings(settings):
    """--jobs for this worker's zurn: given, else this host's cores shared by
    the worker threads on it."""
    if settings["jobs"] is not None or not settings["threads_per_host"]:
        return settings
    from distributed import get_worker
    from distributed.comm import get_address_host

    threads = settings["threads_per_host"].get(get_address_host(get_worker().address)) or 1
    return settings | {"jobs": max(1, (os.cpu_count() or 1) // threads)}


def close_worker_feeds(run, dask_worker=None):
    """Run on every worker at the end: this run's zurns end; their last
    standard error is returned."""
    feeds = _worker_feeds(dask_worker)
    return close_feeds([feeds.pop(key) for key in [k for k in feeds if k[0] == run]])
# -------------------------------------------------------------- the merge

class SortedRuns:
    """(path, line) pairs of bytes given in any order, read back sorted by
    path bytes. At most RUN_RECORDS pairs are held in memory; each full set
    is written sorted to a run file in `folder` (a temporary folder made at
    the first run, when none is given), and the runs are merged at the end. A
    run's line is the path in hex (a path may hold any byte but NUL), a tab
    and the JSON line."""

    def __init__(self, folder=None, limit=RUN_RECORDS):
        self.folder = folder
        self.made_folder = None
        self.limit = limit
        self.held = []
        self.runs = []

    def add(self, path, line):
        self.held.append((path, line))
        if len(self.held) >= self.limit:
            self._spill()

    def add_many(self, pairs):
        self.held += pairs
        if len(self.held) >= self.limit:
            self._spill()

    def _sorted(self):
        """The held pairs sorted; the memory is given back."""
        self.held.sort(key=_first)
        held, self.held = self.held, []
        return held

    def _spill(self):
        if self.folder is None:
            import tempfile

            self.made_folder = tempfile.TemporaryDirectory(prefix="zurn-cluster-")
            self.folder = self.made_folder.name
        run = open(os.path.join(self.folder, "run-%06d" % len(self.runs)), "w+b")
        run.writelines(path.hex().encode() + b"\t" + line + b"\n" for path, line in self._sorted())
        run.seek(0)
        self.runs.append(run)

    def lines(self):
        """Every JSON line, sorted by path; consumes the runs."""
        if not self.runs:
            return [line for _, line in self._sorted()]
        return (line for _, line in self.pairs())

    def pairs(self):
        """Every pair, sorted by path: a list while nothing went to disk, else
        read as the runs are merged."""
        held = self._sorted()
        if not self.runs:
            return held
        return self._merged(held)

    def _merged(self, held):
        on_disk = [(_split_run_line(raw) for raw in run) for run in self.runs]
        yield from heapq.merge(held, *on_disk, key=_first)
        self.close()

    def close(self):
        for run in self.runs:
            run.close()
        self.runs = []
        if self.made_folder is not None:
            self.made_folder.cleanup()
            self.made_folder = None


def _first(pair):
    return pair[0]


def _split_run_line(raw):
    tab = raw.index(b"\t")
    return bytes.fromhex(raw[:tab].decode()), raw[tab + 1:-1]


class _ListRun:
    """Sorted (path, line) pairs in memory, taken from the front."""

    def __init__(self, pairs):
        self.pairs = pairs
        self.at = 0

    def take_below(self, limit):
        end = len(self.pairs) if limit is None else bisect.bisect_left(self.pairs, (limit,), lo=self.at)
        piece = self.pairs[self.at:end]
        self.at = end
        return piece

    def done(self):
        return self.at >= len(self.pairs)


class _StreamRun:
    """Sorted (path, line) pairs read as they come, taken from the front."""

    def __init__(self, pairs):
        self.pairs = pairs
        self.head = next(pairs, None)

    def take_below(self, limit):
        piece = []
        while self.head is not None and (limit is None or self.head[0] < limit):
            piece.append(self.head)
            self.head = next(self.pairs, None)
        return piece

    def done(self):
        return self.head is None


class Merge:
    """The results of all batches, each batch taken once, written to `out`
    (binary) sorted by path. When the whole listing came in the order of its
    paths' bytes, records are written as soon as no batch still out can hold
    a smaller path: output starts before the end, in the listing's order. A
    batch's records come in the order of its paths, so each is a sorted run
    and is merged as a whole, not a record at a time."""

    def __init__(self, out, folder=None, run_records=RUN_RECORDS):
        self.records = SortedRuns(folder, run_records)
        self.out = out
        self.counts = dict.fromkeys(COUNTS, 0)
        self.start = None
        self.statuses = []
        self.failed_batches = 0
        self.interrupted = False
        self.last_listed = None
        self.listed_in_order = True
        self.out_first = {}  # id of a batch handed out -> its first path
        self.streams = None  # once streaming: sorted runs of (path, line) not written yet
        self.started = False

    def note_listed(self, paths):
        """The next paths of the listing, in its order."""
        if not self.listed_in_order:
            return
        if (self.last_listed is not None and paths[0] < self.last_listed) or paths != sorted(paths):
            self.listed_in_order = False
        self.last_listed = paths[-1]

    def batch_out(self, batch):
        self.out_first[id(batch)] = batch[0]

    def batch_back(self, batch):
        self.out_first.pop(id(batch), None)
        self.flush()

    def still_to_hand_out(self, first):
        """The first of the listed paths not yet in a batch (None: there are
        none), held back like a batch out: the listing may end, and streaming
        start, before every batch is cut."""
        if first is None:
            self.out_first.pop(None, None)
        else:
            self.out_first[None] = first

    def listing_done(self):
        """Every batch is handed out: with the listing in order, streaming starts."""
        if self.listed_in_order and self.streams is None:
            held = self.records.pairs()
            self.streams = [_ListRun(held) if isinstance(held, list) else _StreamRun(held)]
            self.flush()

    def _add_run(self, pairs):
        """(path, line) pairs in any order."""
        if self.streams is None:
            self.records.add_many(pairs)
            return
        pairs = sorted(pairs, key=_first)  # a batch's records come sorted: one pass
        self.streams.append(_ListRun(pairs))

    def flush(self, everything=False):
        """Writes the records below the first path of every batch still out."""
        if self.streams is None:
            return
        if self.start is None and not everything:
            return  # no zurn has started yet: its start record comes first
        limit = None if everything or not self.out_first else min(self.out_first.values())
        if not self.started:
            if self.start is not None:
                self.out.write(self.start + b"\n")
            self.started = True
        pieces = [piece for run in self.streams if (piece := run.take_below(limit))]
        self.streams = [run for run in self.streams if not run.done()]
        merged = pieces[0] if len(pieces) == 1 else heapq.merge(*pieces)
        self._write_lines([line for _, line in merged])

    def _write_lines(self, lines):
        """Writes a list of lines, or lines as they come, a few thousand at a time."""
        if not isinstance(lines, list):
            chunk = []
            for line in lines:
                chunk.append(line)
                if len(chunk) >= 4096:
                    self._write_lines(chunk)
                    chunk = []
            lines = chunk
        for at in range(0, len(lines), 4096):
            self.out.write(b"\n".join(lines[at:at + 4096]) + b"\n")
        self.out.flush()

    def add_batch(self, result):
        self._add_run(result["records"])
        if self.start is None:
            self.start = result["start"]
        elif result["start"] is not None and result["start"] != self.start:
            sys.stderr.write("zurn-cluster: workers run different zurn programs or databases\n")
            self.statuses.append(EXIT_ERROR)
        # The files looked at are the listing's count: a batch's own (its
        # zurn types what an untyped listing gave it) would count them twice.
        for key in BATCH_COUNTS:
            self.counts[key] += result["counts"][key]
        self.statuses.append(result["status"])
        if result["stderr"]:
            sys.stderr.buffer.write(result["stderr"])
            sys.stderr.flush()

    def add_listing(self, listing):
        # Without a mask the listing itself tells documents by their content:
        # the files it looked at are its count.
        for key in ("not_checked", "errors", "looked_at"):
            self.counts[key] += listing.get(key, 0)
        self.interrupted = self.interrupted or bool(listing.get("interrupted"))

    def add_record(self, path, line):
        """An entry the listing would not check, said by zurn (line) or by
        this program (line None: too long to be named in a list)."""
        if line is None:
            self.add_not_checked([path], NOT_CHECKED_TOO_LONG)
        else:
            self._add_run([(path, line)])

    def add_not_checked(self, paths, reason, status=EXIT_ERROR):
        self._add_run([(path, not_checked_line(path, reason)) for path in paths])
        for path in paths:
            sys.stderr.buffer.write(b"zurn-cluster: %s: not checked: %s\n" % (shown_path(path), reason.encode()))
        self.counts["not_checked"] += len(paths)
        self.statuses.append(status)

    def write(self, elapsed):
        if self.streams is not None:
            self.flush(everything=True)
        else:
            if self.start is not None:
                self.out.write(self.start + b"\n")
            self._write_lines(self.records.lines())
        self.records.close()
        self.out.write(summary_line(self.counts, self.interrupted, elapsed, self.failed_batches) + b"\n")
        self.out.flush()

    def exit_status(self):
        # zurn's order: a stopped scan first (its verdict covers only part of
        # the files), then a virus found, then an error or a file not checked.
        if self.interrupted or EXIT_INTERRUPTED in self.statuses:
            return EXIT_INTERRUPTED
        if self.counts["infected"] or EXIT_VIRUS in self.statuses:
            return EXIT_VIRUS
        if self.counts["not_checked"] or self.counts["errors"]:
            return EXIT_ERROR
        return EXIT_ERROR if any(s != EXIT_CLEAN for s in self.statuses) else EXIT_CLEAN


def summary_line(counts, interrupted, elapsed, failed_batches):
    """The summary record (as json.dumps writes it): the counts, whether the
    run was stopped, the run's wall-clock time (not the batches' sum) and the
    batches that failed."""
    fields = ['"record": "summary"']
    fields += ['"%s": %d' % (key, counts[key]) for key in COUNTS]
    fields += ['"interrupted": %s' % ("true" if interrupted else "false"),
               '"elapsed_seconds": %r' % round(elapsed, 3), '"failed_batches": %d' % failed_batches]
    return ("{" + ", ".join(fields) + "}").encode()


class Progress:
    """A line on standard error when that is a terminal (standard output
    carries the results)."""

    def __init__(self):
        self.shown = sys.stderr.isatty()
        self.batches = 0
        self.files = 0

    def done(self, files):
        self.batches += 1
        self.files += files
        if self.shown:
            sys.stderr.write("\rzurn-cluster: Completed %d batches, %d files" % (self.batches, self.files))
            sys.stderr.flush()

    def end(self):
        if self.shown and self.batches:
            sys.stderr.write("\n")


# ---------------------------------------------------------------- the runs

def _reason(error):
    text = str(error).strip().splitlines()
    return (type(error).__name__ + (": " + text[0] if text else ""))[:300]


class Refused(Exception):
    """The workers' zurn does not start with these options (or writes
    records of another schema); nothing ran."""


class Stopped(Exception):
    """Ctrl-C while waiting."""


class _Slot:
    """One worker: its zurn (None until one is needed again), the size of
    its next batch."""

    def __init__(self):
        self.feed = None
        self.next_files = FIRST_BATCH_FILES


class LocalRun:
    """`workers` zurn processes of this machine, all started at once (their
    start-up and the loading of the database run beside the listing), fed by
    one thread that waits on every pipe: the listing is read as it comes and
    each zurn is given a batch as soon as it has fewer than
    BATCHES_SENT_AHEAD; a batch whose zurn fails is run again, alone, by a
    fresh one, up to `retries` times.

    A zurn's first batch is small and each next one twice as large, up to
    max_files, so that every zurn starts on the first paths listed; once the
    listing is over, batches shrink with the files left, so that the zurns
    finish together."""

    def __init__(self, settings, workers, retries, max_files, max_bytes):
        self.settings = settings
        self.retries = retries
        self.max_files = max_files
        self.max_bytes = max_bytes
        self.slots = [_Slot() for _ in range(workers)]
        for slot in self.slots:
            try:
                slot.feed = ZurnFeed(feed_command(settings), forked=True)
            except OSError:
                break  # the first batch tries again, and says why it cannot
        self.pool = []       # listed paths not yet in a batch, from pool_at on
        self.sizes = []      # with max_bytes: their sizes
        self.pool_at = 0
        self.again = []      # batches to run again, one at a time
        self.failures = {}   # id of a batch -> its runs that failed
        self.source = None
        self.listed_all = False
        self.stopping = 0    # Ctrl-C pressed: 1 no new batch, 2 every zurn ended
        self.started = False  # a zurn has written its start record
        self.stopped = 0     # how far _stop went
        self.waiting = False  # in the wait on the pipes: Ctrl-C cuts it short

    # -- the listing
    def _listed(self, chunk, merge):
        paths = take_listed(chunk[0], chunk[1], merge.add_record)
        if paths:
            merge.note_listed(paths)
            if not self._pooled():
                merge.still_to_hand_out(paths[0])
            self.pool += paths
            if self.max_bytes is not None:
                self.sizes += [file_size(path) for path in paths]

    def _pooled(self):
        return len(self.pool) - self.pool_at

    def _cut(self, files):
        """The next batch of at most `files` listed paths (and max_bytes)."""
        at = self.pool_at
        end = min(len(self.pool), at + files)
        if self.max_bytes is not None:
            total = self.sizes[at]
            stop = at + 1
            while stop < end and total + self.sizes[stop] <= self.max_bytes:
                total += self.sizes[stop]
                stop += 1
            end = stop
        batch = self.pool[at:end]
        self.pool_at = end
        self.merge.still_to_hand_out(self.pool[end] if end < len(self.pool) else None)
        if end > 4096 and end * 2 > len(self.pool):
            del self.pool[:end]
            if self.max_bytes is not None:
                del self.sizes[:end]
            self.pool_at = 0
        return batch

    def _batch_files(self, slot):
        files = min(self.max_files, slot.next_files)
        if self.listed_all:
            files = min(files, max(TAIL_BATCH_FILES,
                                   self._pooled() // (len(self.slots) * TAIL_BATCHES_PER_WORKER)))
        return files

    # -- handing out
    def _hand_out(self, merge):
        for slot in self.slots:
            while self.stopping == 0:
                feed = slot.feed
                held = len(feed.sent) if feed is not None else 0
                if self.again and held == 0:
                    batch = self.again.pop(0)
                    solo = True
                elif (feed is not None and feed.solo and held) or held >= BATCHES_SENT_AHEAD:
                    break
                else:
                    files = self._batch_files(slot)
                    # While the listing goes on, a zurn with work waits for a whole batch.
                    if self._pooled() == 0 or (held and not self.listed_all and self._pooled() < files):
                        break
                    batch = self._cut(files)
                    merge.batch_out(batch)
                    slot.next_files = min(self.max_files, slot.next_files * 2)
                    solo = False
                try:
                    if feed is None:
                        feed = slot.feed = ZurnFeed(feed_command(self.settings), forked=True)
                        feed.process.confirm()
                    feed.solo = solo
                    feed.send(batch)
                except OSError as e:
                    self._give_up(batch, e, merge)

    def _give_up(self, batch, error, merge):
        if error == "interrupted":
            merge.add_not_checked(batch, "scan interrupted", EXIT_INTERRUPTED)
        else:
            merge.failed_batches += 1
            merge.add_not_checked(batch, "batch failed: %s" % _reason(error))
        merge.batch_back(batch)

    # -- results
    def _take_results(self, slot, merge, progress):
        feed = slot.feed
        while True:
            try:
                if feed.take_start() is not None and not self.started:
                    self.started = True
                    if merge.start is None:
                        merge.start = feed.start
                taken = feed.result()
            except BatchError as e:
                self._failed(slot, e, merge)
                return
            if taken is None:
                break
            batch, result = taken
            merge.add_batch(result)
            progress.done(len(batch))
            merge.batch_back(batch)
        if feed.out_ended and not feed.sent:
            # Ended between batches: a fresh zurn takes the next one.
            self._failed(slot, feed.failure(), merge)

    def _failed(self, slot, error, merge):
        """Every batch the failed zurn held counts a failed run; one that
        failed too often is reported as not checked."""
        feed = slot.feed
        slot.feed = None
        if feed.process.stdout is not None:
            feed.failure()  # ends it
        if not self.started and (reason := feed.refused()) is not None:
            raise Refused(reason)
        again = []
        for batch in feed.sent:
            runs = self.failures[id(batch)] = self.failures.get(id(batch), 0) + 1
            if runs > self.retries or self.stopping:
                self._give_up(batch, "interrupted" if self.stopping else error, merge)
            else:
                again.append(batch)
        feed.sent = []
        self.again[:0] = again

    def _await_start(self):
        """Waits until a zurn has written its start record (its record) or
        none can (None); Refused when they do not start."""
        while True:
            fds, owner = {}, {}
            for slot in self.slots:
                feed = slot.feed
                if feed is None:
                    continue
                if feed.take_start() is not None:
                    return feed.start
                if feed.out_ended:
                    feed.failure()
                    if (reason := feed.refused()) is not None:
                        raise Refused(reason)
                    slot.feed = None
                    continue
                for fd, mask in feed.watched().items():
                    fds[fd], owner[fd] = mask, feed
            if not fds:
                return None
            for fd, _ in wait_on(fds):
                owner[fd].ready(fd)

    # -- Ctrl-C
    def _on_interrupt(self, signum, frame):
        self.stopping += 1
        if self.waiting:
            raise Stopped()

    def _stop(self, merge):
        """No new batch; what was not handed out is said as not checked. On
        the second Ctrl-C every zurn is ended and its batches too."""
        merge.interrupted = True
        if self.stopped < 1:
            self.stopped = 1
            left = self.pool[self.pool_at:]
            self.pool, self.sizes, self.pool_at = [], [], 0
            merge.still_to_hand_out(None)
            if left:
                merge.batch_out(left)
                self._give_up(left, "interrupted", merge)
            for batch in self.again:
                self._give_up(batch, "interrupted", merge)
            self.again = []
            if not self.listed_all:
                self.source.close()
                self.listed_all = True
        if self.stopping >= 2 and self.stopped < 2:
            self.stopped = 2
            for slot in self.slots:
                if slot.feed is not None:
                    self._failed(slot, BatchError("interrupted"), merge)

    # -- the run
    def run(self, source, merge):
        """Checks the listed files of `source` (ZurnListing or FileList),
        merging each batch's result once as it comes. Refused when the
        workers' zurn does not start."""
        import _signal

        self.source = source
        self.merge = merge
        if isinstance(source, ZurnListing):
            source.process.confirm()
        for slot in self.slots:
            try:
                if slot.feed is not None:
                    slot.feed.process.confirm()
            except OSError:
                slot.feed.kill()
                slot.feed = None  # the first batch tries again, and says why it cannot
        progress = Progress()
        poller = select.poll()
        registered = {}
        previous = _signal.signal(_signal.SIGINT, self._on_interrupt)
        try:
            while True:
                if self.stopping > self.stopped:
                    self._stop(merge)
                self._hand_out(merge)
                if self.listed_all and not self._pooled() and not self.again \
                        and not any(slot.feed is not None and slot.feed.sent for slot in self.slots):
                    break
                wanted, owner = {}, {}
                if not self.listed_all and self._pooled() < LISTED_AHEAD_FILES:
                    wanted[source.fd] = select.POLLIN
                    owner[source.fd] = None
                for slot in self.slots:
                    if slot.feed is not None:
                        for fd, mask in slot.feed.watched().items():
                            wanted[fd], owner[fd] = mask, slot
                for fd in [fd for fd in registered if fd not in wanted]:
                    poller.unregister(fd)
                    del registered[fd]
                for fd, mask in wanted.items():
                    if registered.get(fd) != mask:
                        poller.register(fd, mask)  # registers again with the new mask
                        registered[fd] = mask
                try:
                    self.waiting = True
                    events = poller.poll()
                except Stopped:
                    events = []
                finally:
                    self.waiting = False
                for fd, _ in events:
                    slot = owner[fd]
                    if slot is None:
                        self._read_listing(merge)
                    elif slot.feed is not None and fd in slot.feed.watched():
                        slot.feed.ready(fd)
                        self._take_results(slot, merge, progress)
            if merge.start is None and not self.stopping:
                merge.start = self._await_start()
        finally:
            _signal.signal(_signal.SIGINT, previous)
            progress.end()
        said = close_feeds([slot.feed for slot in self.slots if slot.feed is not None])
        if said:
            sys.stderr.buffer.write(said)

    def _read_listing(self, merge):
        try:
            chunk = self.source.read()
        except BatchError:
            # A listing that ended with status 2 may be the options' fault:
            # then zurn's refusal is what is said.
            self._await_start()
            raise
        if chunk is None:
            self.listed_all = True
            merge.listing_done()  # the paths not yet in a batch are held back as one out
        else:
            self._listed(chunk, merge)

    def abandon(self):
        """Ends every zurn (Refused, or a listing that failed): nothing they say is passed on."""
        for slot in self.slots:
            if slot.feed is not None:
                slot.feed.kill()
                slot.feed = None
        if self.source is not None:
            self.source.close()


def run_on_dask(client, batches, settings, retries, merge):
    """Hands the batches to the cluster as they are cut, a bounded number at
    a time, and merges each result once as it arrives."""
    from concurrent.futures import CancelledError

    from distributed import as_completed

    workers = max(1, len(client.scheduler_info()["workers"]))
    in_flight = {}
    completed = as_completed()
    progress = Progress()

    def submit(index, batch):
        future = client.submit(run_batch_on_worker, batch, settings, retries=retries, pure=False,
                               key="zurn-batch-%d-%s" % (index, settings["run"]))
        in_flight[future.key] = batch
        merge.batch_out(batch)
        completed.add(future)

    def take(future):
        # A result held by a worker lost since is computed again: result() waits for it.
        batch = in_flight.pop(future.key)
        try:
            result = future.result()
        except CancelledError:
            merge.add_not_checked(batch, "scan interrupted", EXIT_INTERRUPTED)
        except Exception as error:  # the batch's own failure, after its retries
            merge.failed_batches += 1
            merge.add_not_checked(batch, "batch failed: %s" % _reason(error))
        else:
            merge.add_batch(result)
            progress.done(len(batch))
        merge.batch_back(batch)
        future.release()

    try:
        for index, batch in enumerate(batches):
            submit(index, batch)
            while len(in_flight) >= workers * BATCHES_IN_FLIGHT_PER_WORKER:
                take(next(completed))
        merge.listing_done()
        for future in completed:
            take(future)
    except KeyboardInterrupt:
        merge.interrupted = True
        for key, batch in list(in_flight.items()):
            merge.add_not_checked(batch, "scan interrupted", EXIT_INTERRUPTED)
            in_flight.pop(key)
        try:
            client.cancel(list(completed.futures))
        except Exception:
            pass
    progress.end()
    # A worker lost meanwhile has taken its zurns with it: nothing to close there.
    for said in client.run(close_worker_feeds, settings["run"], on_error="ignore").values():
        if said:
            sys.stderr.buffer.write(said)


def run_batch_by_batch(batches, settings, workers, retries, merge):
    """On this machine, for a zurn without --batch-marks: a process per batch."""
    progress = Progress()
    stop = []
    results = run_batches_in_own_processes(batches, settings, workers, retries, lambda: bool(stop))
    while True:
        try:
            taken = next(results, None)
        except KeyboardInterrupt:
            stop.append(True)
            merge.interrupted = True
            continue
        if taken is None:
            break
        batch, result, error = taken
        merge.batch_out(batch)
        if result is not None:
            merge.add_batch(result)
            progress.done(len(batch))
            merge.batch_back(batch)
        else:
            merge.failed_batches += error != "interrupted"
            merge.add_not_checked(batch, "scan interrupted" if error == "interrupted"
                                  else "batch failed: %s" % _reason(error),
                                  EXIT_INTERRUPTED if error == "interrupted" else EXIT_ERROR)
            merge.batch_back(batch)
    merge.listing_done()
    progress.end()


def dask_client(args):
    """A client of the scheduler (site-packages, where Dask is, are only
    looked at now: a local run starts without them)."""
    if sys.flags.no_site:
        import site

        site.main()
    import logging

    import cloudpickle
    from distributed import Client

    # The tasks are this module's functions: sent by value, as a worker cannot import it.
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    logging.getLogger("distributed").setLevel(logging.ERROR)  # standard error is for what zurn says
    return Client(args.scheduler)


def threads_per_host(client):
    """Worker threads on each host of the cluster, to share its cores."""
    from distributed.comm import get_address_host

    counts = {}
    for address, info in client.scheduler_info()["workers"].items():
        host = get_address_host(address)
        counts[host] = counts.get(host, 0) + info.get("nthreads", 1)
    return counts


# ---------------------------------------------------------------- the run

def _default_zurn():
    # This module is in lib/zurn/, the programs in bin/.
    beside = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "bin", "zurn"))
    return beside if os.access(beside, os.X_OK) else "zurn"


# (option, dest, kind: str, int, bool or the choices, default, metavar, help);
# a default of None for --workers and --zurn is worked out when parsing.
OPTIONS = (
    ("--files-from", "files_from", str, None, "FILE", "check exactly the files listed in FILE (- for stdin)"),
    ("-0", "nul", bool, False, None, "the --files-from list is NUL-separated"),
    ("--scheduler", "scheduler", str, None, "ADDRESS", "join a running Dask scheduler (tcp://host:8786)"),
    ("--workers", "workers", int, None, None, "without --scheduler: zurn processes on this machine (default: CPUs)"),
    ("--jobs", "jobs", int, None, None, "--jobs for each zurn (default: the host's cores / its worker processes)"),
    ("--batch-files", "batch_files", int, 200, None, "most files in one batch (default 200)"),
    ("--batch-bytes", "batch_bytes", int, None, None,
     "most bytes in one batch (default: no bound; when given, each listed file's size is looked up)"),
    ("--retries", "retries", int, 2, None, "runs again of a batch that failed (default 2)"),
    ("--zurn", "zurn", str, None, None, "zurn on the workers (default: beside this program, else on PATH)"),
    ("--mode", "mode", ("scan", "remove"), "scan", None,
     "scan: only report; remove: remove always (each file by one worker)"),
    ("--mask", "mask", str, None, None, "check only the files of this mask (default: every file, by content)"),
    ("--full-report", "full_report", bool, False, None, "list every file, not only viruses"),
    ("--database", "database", str, None, None, "virus database on the workers"),
)


class Arguments:
    def __init__(self, **values):
        self.__dict__.update(values)


def _defaults():
    values = {dest: default for _, dest, _, default, _, _ in OPTIONS}
    values.update(workers=os.cpu_count() or 1, zurn=_default_zurn(), roots=[])
    return values


def quick_arguments(argv):
    """The arguments as argparse reads them, when each option is spelled in
    full with its value after it or after '=', and the paths come after the
    options; None for anything else (argparse reads that, and says what is
    wrong). Parsing alone, argparse costs more than a local run's own work."""
    by_name = {option[0]: option for option in OPTIONS}
    values = _defaults()
    at = 0
    while at < len(argv):
        argument = argv[at]
        if argument == "--" or not argument.startswith("-") or argument == "-":
            roots = argv[at + 1:] if argument == "--" else argv[at:]
            if any(root.startswith("-") and root != "-" for root in roots) and argument != "--":
                return None  # an option after the paths
            values["roots"] = roots
            break
        name, equals, value = argument.partition("=")
        option = by_name.get(name)
        if option is None:
            return None
        _, dest, kind, _, _, _ = option
        if kind is bool:
            if equals:
                return None
            values[dest] = True
        else:
            if not equals:
                at += 1
                if at == len(argv):
                    return None
                value = argv[at]
                if value.startswith("-") and value != "-":
                    return None
            if kind is int:
                try:
                    value = int(value)
                except ValueError:
                    return None
            elif kind is not str and value not in kind:
                return None
            values[dest] = value
        at += 1
    return Arguments(**values)


def argument_problem(args):
    if bool(args.roots) == bool(args.files_from):
        return "give PATH... or --files-from FILE"
    if args.nul and not args.files_from:
        return "-0 needs --files-from"
    optional = [n for n in (args.batch_bytes, args.jobs) if n is not None]
    if min(args.workers, args.batch_files, *optional) < 1 or args.retries < 0:
        return "--workers, --jobs, --batch-files and --batch-bytes must be positive, --retries not negative"
    return None


def parse_arguments(argv):
    args = quick_arguments(argv)
    if args is not None and argument_problem(args) is None:
        return args
    return argparse_arguments(argv)


def argparse_arguments(argv):
    """The arguments read by argparse, which prints the help, the version
    and what is wrong (exit status 2)."""
    import argparse

    p = argparse.ArgumentParser(
        prog="zurn-cluster",
        description="Scan with several zurn processes, on this machine or across the workers of a Dask "
                    "cluster; one JSON-lines result sorted by path. Exit status: 0 clean, 1 virus found, "
                    "2 error or files not checked, 130 interrupted.",
        epilog="On one machine, one `zurn --jobs N` over a local disk is about as fast: it checks its "
               "files with all cores and starts once, where zurn-cluster adds its own start-up, a listing "
               "and a zurn start-up per worker. zurn-cluster pays off when many hosts read a network "
               "share at once, or when one result must be merged from several hosts.")
    p.add_argument("roots", nargs="*", metavar="PATH", help="directories to scan and files to check")
    p.add_argument("--version", action="version",
                   version="zurn-cluster " + (VERSION if not VERSION.startswith("@") else "(source tree)"))
    defaults = _defaults()
    for option, dest, kind, _, metavar, text in OPTIONS:
        if kind is bool:
            p.add_argument(option, dest=dest, action="store_true", help=text)
        elif kind in (str, int):
            p.add_argument(option, dest=dest, type=kind, default=defaults[dest], metavar=metavar, help=text)
        else:
            p.add_argument(option, dest=dest, choices=kind, default=defaults[dest], help=text)
    args = p.parse_args(argv)
    problem = argument_problem(args)
    if problem is not None:
        p.error(problem)
    return args


def zurn_settings(args):
    flags = []
    if args.mask:
        flags += ["--mask", args.mask]
    if args.full_report:
        flags.append("--full-report")
    if args.database:
        flags += ["--database", os.path.abspath(args.database)]
    zurn = args.zurn if os.sep not in args.zurn else os.path.abspath(args.zurn)
    return {"zurn": zurn, "mode": args.mode, "flags": flags, "jobs": args.jobs, "run": os.urandom(6).hex(),
            "threads_per_host": {}, "by_content": False}


def listed_items(args, settings, listing, lister_offers, forked=False):
    """The listed paths, as they come (ZurnListing or FileList); a listing
    by zurn starts now. Without a mask, where the listing zurn (offering
    `lister_offers`) and the workers' can, the typing by content is left to
    the zurns that check the batches: the listing opens no file, and each
    file is opened once, by the zurn that checks it."""
    if args.files_from:
        return FileList(args.files_from, args.nul)
    flags = [f for f in settings["flags"] if f != "--full-report"]
    if not args.mask and "--by-content" in settings["offered"] and "--by-content" in lister_offers:
        flags.append("--by-content")
        settings["by_content"] = True
    roots = [os.fsencode(root) for root in args.roots]
    return ZurnListing(settings["zurn"], flags, roots, listing, forked)


def refused(reason):
    # As zurn refuses options: a message, exit status 2 and nothing checked.
    sys.stderr.write("zurn-cluster: zurn on the workers does not start: %s\n" % reason)
    return EXIT_ERROR


def run_locally(args, settings, listing, merge):
    """Without --scheduler: the listing and the workers' zurns start at once;
    whether zurn takes the options is told by the workers' own zurns."""
    try:
        offered = offered_options(settings["zurn"])
    except OSError as e:
        return refused("%s: %s" % (settings["zurn"], e))
    settings["offered"] = offered
    if settings["jobs"] is None:
        settings["jobs"] = max(1, (os.cpu_count() or 1) // args.workers)
    if "--batch-marks" not in offered:
        return run_each_batch_alone(args, settings, listing, merge, offered)
    items = listed_items(args, settings, listing, offered, forked=True)
    run = LocalRun(settings, args.workers, args.retries, args.batch_files, args.batch_bytes)
    try:
        run.run(items, merge)
    except Refused as e:
        run.abandon()
        return refused(str(e))
    except BaseException:
        run.abandon()
        raise
    return None


def run_each_batch_alone(args, settings, listing, merge, offered):
    """A zurn without --batch-marks: whether it starts is asked first, then
    each batch is a process of its own."""
    if "--files-from" in offered:
        start, refusal = StartProbe(settings).result()
        if refusal is not None:
            return refused(refusal)
        merge.start = start
    items = listed_items(args, settings, listing, offered)
    batches = cut_into_batches(items, args.batch_files, args.batch_bytes, merge.add_record, merge.note_listed)
    run_batch_by_batch(batches, settings, args.workers, args.retries, merge)
    return None


def run_on_scheduler(args, settings, listing, merge):
    with dask_client(args) as client:
        offered, start, refusal = client.submit(probe_zurn, settings, pure=False).result()
        settings["threads_per_host"] = threads_per_host(client)
        if refusal is not None:
            return refused(refusal)
        settings["offered"] = offered
        merge.start = start
        # The listing is this host's zurn, which may differ from the workers'.
        lister_offers = [] if args.files_from else offered_options(settings["zurn"])
        items = listed_items(args, settings, listing, lister_offers)
        batches = cut_into_batches(items, args.batch_files, args.batch_bytes, merge.add_record, merge.note_listed)
        run_on_dask(client, batches, settings, args.retries, merge)
    return None


def main(argv):
    args = parse_arguments(argv)
    started = time.monotonic()
    settings = zurn_settings(args)
    listing = {}
    merge = Merge(sys.stdout.buffer)
    try:
        try:
            run = run_on_scheduler if args.scheduler else run_locally
            status = run(args, settings, listing, merge)
            if status is not None:
                return status
        except KeyboardInterrupt:
            # Stopped while the cluster started or stopped: the batches in stay in.
            merge.interrupted = True
        except OSError as e:
            sys.stderr.write("zurn-cluster: %s: %s\n" % (args.files_from or settings["zurn"], e.strerror))
            return EXIT_ERROR
        except BatchError as e:
            sys.stderr.write("zurn-cluster: %s\n" % e)
            return EXIT_ERROR
        merge.add_listing(listing)
        merge.write(time.monotonic() - started)
        return merge.exit_status()
    finally:
        merge.records.close()  # its runs on disk go


def run_program():
    """The program zurn-cluster."""
    try:
        status = main(sys.argv[1:])
    except KeyboardInterrupt:
        sys.stderr.write("zurn-cluster: stopped\n")
        status = EXIT_INTERRUPTED
    sys.stdout.flush()
    sys.exit(status)
