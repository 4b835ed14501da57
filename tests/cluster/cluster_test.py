"""zurn-cluster as a black box: over a generated tree its merged JSON lines,
summary and exit status equal those of one zurn process over the same tree.

Run by CTest with ZURN_BIN_DIR (the built programs), ZURN_CLUSTER (the tool)
and ZURN_CORPUS_DIR set; `cluster_test.py TestCase.test_name` runs one test
and exits 77 when it was skipped."""

import contextlib
import fcntl
import json
import os
import pty
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import document_tree  # noqa: E402

BIN = os.environ.get("ZURN_BIN_DIR", "")
ZURN = os.path.join(BIN, "zurn")
CLUSTER = os.environ.get("ZURN_CLUSTER", "")
CORPUS = os.environ.get("ZURN_CORPUS_DIR")
TREE_DOCUMENTS = 2000


def zurn_offers(option):
    return option in subprocess.run([ZURN, "--help"], capture_output=True, text=True).stdout


def run_single_zurn(*arguments):
    """One zurn process, one job, as the cluster's result must read."""
    jobs = ["--jobs", "1"] if zurn_offers("--jobs") else []
    run = subprocess.run([ZURN, "--json", *jobs, *arguments], capture_output=True, stdin=subprocess.DEVNULL)
    return run.stdout, run.returncode


def cluster_command(*arguments):
    # Started as a user starts it: by its own interpreter line (no site-packages).
    return [CLUSTER, "--zurn", ZURN, "--batch-files", "40", *arguments]


class Stream:
    """JSON lines (schema 1) read back: start records, file records in their
    order (paths relative to `root` when given), summaries."""

    def __init__(self, stdout, root=None):
        self.starts, self.records, self.summaries = [], [], []
        for line in stdout.decode("utf-8", "surrogatepass").splitlines():
            value = json.loads(line)
            kind = value.pop("record")
            if kind == "file":
                if root is not None:
                    if not value["path"].startswith(root):
                        raise AssertionError("%r is not under %r" % (value["path"], root))
                    value["path"] = value["path"][len(root):]
                self.records.append(value)
            else:
                {"start": self.starts, "summary": self.summaries}[kind].append(value)

    def paths(self):
        return [r["path"] for r in self.records]


def path_order(path):
    return os.fsencode(path)  # the exact bytes, as the schema's paths decode


class ClusterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="zurn-cluster-test-")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def make_tree(self, name, count):
        root = os.path.join(self.scratch.name, name)
        self.checked = document_tree.build_tree(root, os.path.join(BIN, "zurn-samples"), count, CORPUS)
        return root

    def assert_same_result(self, cluster_stdout, cluster_status, single_stdout, single_status, root=None):
        """The cluster's stream, sorted by path, equals the single run's after
        sorting; its summary adds up to the single run's; same exit status."""
        cluster = Stream(cluster_stdout, root and root[0])
        single = Stream(single_stdout, root and root[1])
        self.assertEqual(cluster.paths(), sorted(cluster.paths(), key=path_order), "merged stream not sorted")
        self.assertEqual(len(cluster.paths()), len(set(cluster.paths())), "a file reported twice")
        self.assertEqual(cluster.records, sorted(single.records, key=lambda r: path_order(r["path"])))
        self.assertEqual(len(single.starts), 1)
        self.assertEqual(cluster.starts, single.starts)
        self.assertEqual(len(cluster.summaries), 1)
        self.assertEqual(len(single.summaries), 1)
        merged, expected = cluster.summaries[0], single.summaries[0]
        for key, value in expected.items():
            if key != "elapsed_seconds":
                self.assertEqual(merged.get(key), value, "summary field %s" % key)
        self.assertEqual(merged["failed_batches"], 0)
        self.assertEqual(merged["not_checked"], expected.get("not_checked", 0))
        self.assertEqual(cluster_status, single_status)
        return cluster, merged

    def test_local_cluster_equals_single_run(self):
        root = self.make_tree("scan", TREE_DOCUMENTS)
        single_stdout, single_status = run_single_zurn("--full-report", root)
        run = subprocess.run(cluster_command("--workers", "3", "--full-report", root), capture_output=True)
        cluster, summary = self.assert_same_result(run.stdout, run.returncode, single_stdout, single_status)
        # The tree holds what the comparison is about. A document the check
        # could not finish (an encrypted workbook, a damaged copy a container
        # reader cannot read to its end) is said as not checked, never clean;
        # a password-protected document is listed and counted as not checked.
        walk_skips = {"/linked-folder", "/names/link.doc", "/names/pipe.xls"}
        unfinished = [r for r in cluster.records
                      if r["result"] == "not_checked" and r["path"][len(root):] not in walk_skips]
        protected = sum(1 for r in cluster.records if r["result"] == "password_protected")
        # (At least the OLE2 and zip files the tree counts: a corpus file in
        # another container form, RTF or XML, is a document by content too.)
        self.assertGreaterEqual(summary["scanned"] + len(unfinished) + protected, self.checked)
        self.assertLess(summary["scanned"] + len(unfinished) + protected, self.checked + 20)
        self.assertGreater(summary["infected"], 100)
        results = {r["result"] for r in cluster.records}
        # Files that are no documents are only looked at: no not_compound in a folder scan.
        self.assertTrue({"infected", "clean", "no_macros"} <= results, results)
        self.assertNotIn("not_compound", results)
        paths = "\n".join(cluster.paths())
        for escaped in ("new\nline.doc", 'say "hi".xls', "gr\u00fc\u00dfe.doc", "tab\there.doc", "latin1-\udce9.doc",
                        "back\\slash.doc", "c:colon.doc"):
            self.assertIn(escaped, paths)
        # What the walk met but did not check is said, with zurn's reasons.
        not_checked = {r["path"][len(root):]: r["reason"] for r in cluster.records
                       if r["result"] == "not_checked" and r["path"][len(root):] in walk_skips}
        # Every file is looked at by content, so a link whatever its name is said too.
        self.assertEqual(not_checked, {"/linked-folder": "symbolic link (not followed)",
                                       "/names/link.doc": "symbolic link (not followed)",
                                       "/names/pipe.xls": "not a regular file"})
        self.assertEqual(summary["not_checked"], 3 + len(unfinished) + protected)
        self.assertIn(b"/names/pipe.xls: not checked: not a regular file", run.stderr)
        self.assertEqual(run.returncode, 1)

    def test_lost_worker_gives_the_same_result(self):
        root = self.make_tree("lost", TREE_DOCUMENTS)
        single_stdout, single_status = run_single_zurn("--full-report", root)
        with LocalDaskCluster(self.scratch.name, workers=3) as dask:
            run = subprocess.Popen(cluster_command("--scheduler", dask.address, "--full-report", root),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            output = {}
            reader = threading.Thread(target=lambda: output.update(zip(("out", "err"), run.communicate())))
            reader.start()
            killed = dask.kill_a_worker_running_batch(lambda: run.poll() is None)
            reader.join(timeout=240)
        self.assertTrue(killed, "no worker was caught running a batch")
        self.assertIsNotNone(run.returncode, "zurn-cluster did not finish")
        self.assert_same_result(output["out"], run.returncode, single_stdout, single_status)

    def test_remove_mode_cures_each_file_like_a_single_run(self):
        root = self.make_tree("remove-cluster", 600)
        twin = os.path.join(self.scratch.name, "remove-single")
        document_tree.copy_tree(root, twin)
        single_stdout, single_status = run_single_zurn("--mode", "remove", twin)
        run = subprocess.run(cluster_command("--workers", "3", "--mode", "remove", root), capture_output=True)
        _, summary = self.assert_same_result(run.stdout, run.returncode, single_stdout, single_status,
                                             root=(root, twin))
        self.assertGreater(summary["removed"], 10)
        # Each cured file ends exactly as the single run left its twin.
        for base, _, names in os.walk(os.fsencode(root)):
            for name in names:
                path = os.path.join(base, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue  # never opened, as a FIFO would wait for a writer
                twin_path = os.path.join(os.fsencode(twin), os.path.relpath(path, os.fsencode(root)))
                with open(path, "rb") as a, open(twin_path, "rb") as b:
                    self.assertEqual(a.read(), b.read(), path)

    def test_files_from_list_equals_single_run(self):
        # A NUL-separated list with a name holding a newline, a file outside
        # the masks, a folder and a missing file: zurn checks the files and
        # names the other two as errors (exit 2 when no virus is found).
        root = self.make_tree("list", 40)
        names = [b"names/new\nline.doc", b"names/notes.txt", b"d01", b"d02/missing.doc", b"d03/f00003.Xlt",
                 b"corpus", b"d05/s0/f00005.XLS"]
        listed = [os.path.join(os.fsencode(root), n) for n in names]
        list_file = os.path.join(self.scratch.name, "files.list")
        with open(list_file, "wb") as f:
            f.write(b"\0".join(listed) + b"\0")
        single_stdout, single_status = run_single_zurn("--full-report", "-0", "--files-from", list_file)
        run = subprocess.run(cluster_command("--workers", "3", "--full-report", "-0", "--files-from", list_file),
                             capture_output=True)
        cluster, _ = self.assert_same_result(run.stdout, run.returncode, single_stdout, single_status)
        self.assertEqual(len(cluster.records), 4)
        for missing in (b"d01", b"d02/missing.doc", b"corpus"):
            self.assertIn(missing, run.stderr)

    def test_batch_that_keeps_failing_is_reported_as_not_checked(self):
        # A zurn that dies (SIGKILL) when it is fed a batch holding one
        # particular file: that batch is run 1 + 2 times, each time by a fresh
        # zurn, then each of its files is not checked; every other batch
        # counts once, as the single run counted it.
        root = self.make_tree("failing", 120)
        poison = os.path.join(root, "d02", "s2", "f00002.xls")
        attempts = os.path.join(self.scratch.name, "attempts")
        crashing_zurn = os.path.join(self.scratch.name, "crashing-zurn")
        write_python_program(crashing_zurn,
                             'import os, signal, subprocess, sys\n'
                             'zurn, args = %r, sys.argv[1:]\n'
                             'if "--batch-marks" not in args:\n'
                             '    os.execv(zurn, [zurn] + args)\n'
                             'child = subprocess.Popen([zurn] + args, stdin=subprocess.PIPE)\n'
                             'batch = b""\n'
                             'while chunk := os.read(0, 65536):\n'
                             '    batch += chunk\n'
                             '    if b"f00002.xls" in batch:\n'
                             '        with open(%r, "a") as f: f.write("x\\n")\n'
                             '        child.kill()\n'
                             '        os.kill(os.getpid(), signal.SIGKILL)\n'
                             '    if b"\\0\\0" in batch:\n'
                             '        child.stdin.write(batch)\n'
                             '        child.stdin.flush()\n'
                             '        batch = b""\n'
                             'child.stdin.close()\n'
                             'sys.exit(child.wait())\n' % (ZURN, attempts))
        single = Stream(run_single_zurn("--full-report", root)[0])
        run = subprocess.run([sys.executable, CLUSTER, "--zurn", crashing_zurn, "--batch-files", "10",
                              "--retries", "2", "--workers", "3", "--full-report", root], capture_output=True)
        cluster = Stream(run.stdout)
        summary = cluster.summaries[0]
        with open(attempts) as f:
            self.assertEqual(len(f.readlines()), 3)
        self.assertEqual(summary["failed_batches"], 1)
        failed = [r for r in cluster.records if r.get("reason", "").startswith("batch failed")]
        self.assertEqual(len(failed), 10)
        self.assertEqual(summary["not_checked"], single.summaries[0]["not_checked"] + 10)
        self.assertIn(poison, [r["path"] for r in failed])
        self.assertTrue(all("status -9" in r["reason"] for r in failed), failed[0])
        # Everything else, the walk's own not-checked entries too, as the single run said it.
        failed_paths = {r["path"] for r in failed}
        others = {r["path"]: r for r in cluster.records if r["path"] not in failed_paths}
        self.assertEqual(others, {r["path"]: r for r in single.records if r["path"] not in failed_paths})
        scanned_there = sum(1 for r in single.records if r["path"] in failed_paths and r["result"] != "not_checked")
        self.assertEqual(summary["scanned"], single.summaries[0]["scanned"] - scanned_there)
        self.assertEqual(run.returncode, 1)  # viruses were found in the batches that ran
        self.assertIn(b"not checked: batch failed", run.stderr)

    def test_progress_bar_on_a_terminal_only(self):
        root = self.make_tree("progress", 40)
        command = cluster_command("--workers", "2", root)
        controller, terminal = pty.openpty()
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=terminal) as run:
            os.close(terminal)
            drawn = b""
            with contextlib.suppress(OSError):  # EIO once the program has closed the terminal
                while chunk := os.read(controller, 4096):
                    drawn += chunk
            stdout = run.stdout.read()
        os.close(controller)
        self.assertIn(b"Completed", drawn)
        piped = subprocess.run(command, capture_output=True)
        self.assertNotIn(b"Completed", piped.stderr)
        # The results are untouched by the bar.
        self.assertEqual(Stream(stdout).records, Stream(piped.stdout).records)
        self.assertEqual(Stream(stdout).summaries[0]["infected"], Stream(piped.stdout).summaries[0]["infected"])

    def test_options_zurn_refuses_stop_the_run_as_zurn_stops(self):
        root = self.make_tree("refused", 10)
        not_a_database = os.path.join(root, "names", "notes.txt")
        for options in (["--mask", "two masks"], ["--database", not_a_database]):
            with self.subTest(options=options):
                single_stdout, single_status = run_single_zurn(*options, root)
                run = subprocess.run(cluster_command("--workers", "1", *options, root), capture_output=True)
                self.assertEqual(single_status, 2)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertIn(b"does not start", run.stderr)

    def test_unreadable_file_is_reported_like_a_single_run(self):
        # chmod 000 does not stop root from reading, and the tests may run as
        # root: the file is held under an exclusive lock instead, which zurn's
        # deny-all open refuses for every user.
        root = self.make_tree("unreadable", 40)
        locked = os.path.join(root, "d01", "held-open.doc")
        with open(os.path.join(root, "names", "new\nline.doc"), "rb") as f:
            data = f.read()
        with open(locked, "wb") as f:
            f.write(data)
        with open(locked, "rb") as holder:
            fcntl.flock(holder, fcntl.LOCK_EX)
            single_stdout, single_status = run_single_zurn("--full-report", root)
            run = subprocess.run(cluster_command("--workers", "3", "--full-report", root), capture_output=True)
        cluster, _ = self.assert_same_result(run.stdout, run.returncode, single_stdout, single_status)
        self.assertIn({"path": locked, "result": "not_checked", "reason": "locked by another process",
                       "virus": None, "action": None}, cluster.records)
        self.assertEqual(single_status, 1)

    def test_kernel_file_system_and_too_long_path_are_said_not_checked(self):
        # A kernel file system is said by the walk as zurn says it. A file
        # whose path is too long to be named in a batch's list is said as not
        # checked (zurn itself, opening it relative to its folder, checks it).
        deep = os.path.join(os.fsencode(self.scratch.name), b"deep")
        os.mkdir(deep)
        folder = os.open(deep, os.O_RDONLY | os.O_DIRECTORY)
        for _ in range(17):
            os.mkdir(b"x" * 250, dir_fd=folder)
            folder, parent = os.open(b"x" * 250, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder), folder
            os.close(parent)
        with open(os.open(b"deep.doc", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder), "wb") as f:
            f.write(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 504)  # a document by its first bytes
        os.close(folder)
        cases = {"/proc/sys/fs": ("/proc/sys/fs", "kernel file system"),
                 os.fsdecode(deep): (None, "path too long to be named in a file list "
                                           "(scan its folder with zurn itself)")}
        for root, (path, reason) in cases.items():
            with self.subTest(root=root[:40]):
                run = subprocess.run(cluster_command("--workers", "1", root), capture_output=True)
                stream = Stream(run.stdout)
                self.assertEqual([(r["result"], r["reason"]) for r in stream.records], [("not_checked", reason)])
                self.assertEqual(stream.summaries[0]["not_checked"], 1)
                self.assertEqual(run.returncode, 2)
                if path is not None:
                    self.assertEqual(stream.records, Stream(run_single_zurn(root)[0]).records)


class ClusterPartsTest(unittest.TestCase):
    """The parts of zurn-cluster that need no cluster, loaded from its module."""

    @classmethod
    def setUpClass(cls):
        import importlib.machinery
        import importlib.util

        module = os.path.join(BIN, "..", "lib", "zurn", "zurn_cluster.py")  # what the program loads
        loader = importlib.machinery.SourceFileLoader("zurn_cluster", module)
        cls.tool = importlib.util.module_from_spec(importlib.util.spec_from_loader("zurn_cluster", loader))
        loader.exec_module(cls.tool)

    def test_sorted_runs_give_path_byte_order_across_runs_on_disk(self):
        # Paths that are prefixes of others, bytes above 0x7F and below '/',
        # a path given twice; runs of 7 so that most pairs come from disk.
        import random

        rng = random.Random(24)
        alphabet = [b"a", b"b", b"/", b".", b"\xc3\xa9", b"\xff", b"\x01", b"-"]
        paths = [b"/t/" + b"".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 6))) for _ in range(500)]
        paths += [b"/t/", b"/t/a", b"/t/a/", b"/t/ab", b"/t/a"]
        rng.shuffle(paths)
        with tempfile.TemporaryDirectory() as folder:
            runs = self.tool.SortedRuns(folder, limit=7)
            for path in paths:
                runs.add(path, self.tool.not_checked_line(path, "r"))
            self.assertGreater(len(runs.runs), 60)
            merged = [path_order(json.loads(line)["path"]) for line in runs.lines()]
            self.assertEqual(merged, sorted(paths))

    def test_batches_of_a_listing_in_order_stream_whole_past_runs_on_disk(self):
        # Batches come back out of order, two before the listing ends (held in
        # runs of 3 on disk); once it ends, each batch back writes what no batch
        # still out can precede, sorted with a record of the listing.
        import io

        def back(merge, batch):
            merge.add_batch({"records": [(p, b'{"record": "file", "path": "%s"}' % p) for p in batch],
                             "counts": dict(dict.fromkeys(self.tool.COUNTS, 0), scanned=len(batch)),
                             "start": None, "stderr": b"", "status": 0})
            merge.batch_back(batch)

        def paths_in(out):
            return [json.loads(line).get("path") for line in out.getvalue().splitlines()]

        paths = [b"/t/%03d" % i for i in range(40)]
        batches = [paths[i:i + 8] for i in range(0, 40, 8)]
        out = io.BytesIO()
        with tempfile.TemporaryDirectory() as folder:
            merge = self.tool.Merge(out, folder, run_records=3)
            merge.start = b'{"record": "start"}'
            for batch in batches:
                merge.note_listed(batch)
                merge.batch_out(batch)
            merge.add_record(b"/t/005x", self.tool.not_checked_line(b"/t/005x", "r"))
            back(merge, batches[3])
            back(merge, batches[1])
            self.assertEqual(len(merge.records.runs), 2)
            merge.listing_done()
            self.assertEqual(paths_in(out), [None])  # the first batch is still out
            back(merge, batches[0])
            below_third = sorted(paths[:16] + [b"/t/005x"])
            self.assertEqual(paths_in(out), [None] + [p.decode() for p in below_third])
            back(merge, batches[4])
            self.assertEqual(len(paths_in(out)), 1 + len(below_third))  # the third is still out
            back(merge, batches[2])
            merge.write(0.1)
        every = paths_in(out)
        self.assertEqual(every[1:-1], [p.decode() for p in sorted(paths + [b"/t/005x"])])
        self.assertEqual(json.loads(out.getvalue().splitlines()[-1])["scanned"], 40)

    def test_a_batch_reports_only_paths_it_was_given(self):
        given = [b"/a", b"/b", b"/b", b"/c"]
        for reported, allowed in (([b"/a", b"/b", b"/b"], True), ([], True), ([b"/d"], False),
                                  ([b"/a", b"/a"], False), ([b"/b", b"/b", b"/b"], False)):
            with self.subTest(reported=reported):
                if allowed:
                    self.tool.check_paths_given(reported, given)
                else:
                    with self.assertRaises(self.tool.BatchError):
                        self.tool.check_paths_given(reported, given)

    def test_paths_of_file_records_plain_and_escaped(self):
        plain = [b'{"record": "file", "path": "/t/a b.doc", "result": "clean", "virus": null, "action": null}']
        escaped = plain + [self.tool.not_checked_line(path, "r")
                           for path in (b'/t/say "hi".doc', b"/t/back\\slash", b"/t/new\nline", b"/t/latin1-\xe9")]
        self.assertEqual(self.tool.file_record_paths(plain), [b"/t/a b.doc"])
        self.assertEqual(self.tool.file_record_paths(escaped),
                         [b"/t/a b.doc", b'/t/say "hi".doc', b"/t/back\\slash", b"/t/new\nline", b"/t/latin1-\xe9"])
        with self.assertRaises(self.tool.BatchError):
            self.tool.file_record_paths(plain + [b'{"record": "summary", "scanned": 1}'])

    def test_records_read_by_their_bytes_read_as_json_reads_them(self):
        # Paths decoded from their escapes (as zurn and json.dumps write
        # them) and flat records read without the json module give what json
        # gives; a line that only looks simple is left to json.
        paths = ['/t/\\u00e9\\"q\\"', '/t/\\ud83d\\ude00 pair', '/t/lone \\udce9 byte', '/t/\\u0001\\n\\t\\/x',
                 '/t/\\u00C3\\u00A9', '/t/a, \\"x\\": 1']
        from unittest import mock

        no_json = mock.patch.object(self.tool, "_json", side_effect=AssertionError("read as JSON"))
        for literal in paths:
            line = ('{"record": "file", "path": "%s", "result": "clean", "virus": null, "action": null}'
                    % literal).encode()
            with self.subTest(path=literal), no_json:
                self.assertEqual(self.tool.file_record_path(line), os.fsencode(json.loads(line)["path"]))
        records = [b'{"record": "batch_end", "batch": 2, "scanned": 200, "infected": 3, "removed": 0, "errors": 0}',
                   b'{"record": "summary", "scanned": 0, "not_checked": 4, "looked_at": 7, "interrupted": false, '
                   b'"elapsed_seconds": 0.25, "failed_batches": -1}',
                   b'{"record": "start", "schema": 1}',
                   b'{"record": "summary", "note": "a, b", "errors": 1}',
                   b'{"record": "summary", "note": "a\\"b", "errors": 1}',
                   b'{"record": "start", "schema": 1, "database": {"path": "/x", "records": 8}}']
        for number, line in enumerate(records):
            with self.subTest(line=line), (no_json if number < 3 else contextlib.nullcontext()):
                self.assertEqual(self.tool.flat_record(line), json.loads(line))
        with self.assertRaises(self.tool.BatchError):
            self.tool.flat_record(b'{"record": "summary", "errors": 1')
        self.assertEqual(self.tool.start_record_schema(b'{"record": "start", "schema": 12}'), 12)
        self.assertEqual(self.tool.start_record_schema(records[5]), 1)

    def test_quick_reading_of_arguments_agrees_with_argparse(self):
        # The arguments a run mostly gets are read without argparse; whatever
        # the quick reading takes, argparse reads the same way, and what it
        # leaves (None) argparse reads or refuses.
        import contextlib
        import io

        cases = [["/a"], ["--workers", "4", "--jobs", "1", "--full-report", "/a", "/b"], ["--workers=3", "/a"],
                 ["--files-from", "-", "-0"], ["--mode", "remove", "--", "-odd", "/a"], ["--mode", "cure", "/a"],
                 ["--work", "4", "/a"], ["/a", "--full-report"], ["/a", "--full-report", "/b"], ["--jobs", "x", "/a"],
                 ["--batch-files", "-5", "/a"], ["--zurn"], ["-0", "/a"], ["--full-report=1", "/a"], ["-", "/a"],
                 ["--database", "db", "--mask", "*.doc", "--batch-bytes", "100", "--retries", "0", "/a"]]
        for argv in cases:
            with self.subTest(argv=argv):
                quick = self.tool.quick_arguments(argv)
                with contextlib.redirect_stderr(io.StringIO()):
                    try:
                        full = vars(self.tool.argparse_arguments(argv))
                    except SystemExit:
                        full = None
                if quick is not None and self.tool.argument_problem(quick) is None:
                    self.assertEqual(vars(quick), full)
                elif full is not None:
                    self.assertIsNone(quick, "argparse takes what the quick reading refuses")
        self.assertEqual(self.tool.quick_arguments(["--workers", "4", "/a"]).workers, 4)
        self.assertIsNone(self.tool.quick_arguments(["--help"]))

    def test_a_list_in_path_order_is_written_while_a_batch_is_still_out(self):
        # A fake zurn that holds the batch of one path until a file appears:
        # the records before that path come out meanwhile, and the whole
        # stream is still sorted and complete.
        with tempfile.TemporaryDirectory() as folder:
            fake, release, _ = write_holding_zurn(folder)
            paths = ["/m/a", "/m/b", "/m/held", "/m/z1", "/m/z2"]
            run = subprocess.Popen([sys.executable, CLUSTER, "--zurn", fake, "--workers", "2", "--batch-files", "1",
                                    "--files-from", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
            run.stdin.write("".join(p + "\n" for p in paths).encode())
            run.stdin.close()
            # Released anyway after a while, so that a run that holds its output fails, not hangs.
            timer = threading.Timer(20, lambda: open(release, "w").close())
            timer.start()
            early = [run.stdout.readline() for _ in range(3)]  # start, /m/a, /m/b
            self.assertFalse(os.path.exists(release), "nothing was written while the batch was held")
            self.assertEqual([json.loads(line).get("path") for line in early], [None, "/m/a", "/m/b"])
            timer.cancel()
            with open(release, "w"):
                pass
            rest = run.stdout.read()
            run.wait(timeout=60)
            run.stderr.read()
        stream = Stream(b"".join(early) + rest)
        self.assertEqual(stream.paths(), paths)
        self.assertEqual(stream.summaries[0]["scanned"], len(paths))

    def test_ctrl_c_hands_out_nothing_more_and_a_second_one_ends_the_zurns(self):
        # Ctrl-C while a zurn holds a batch: the batches out are waited for,
        # what was listed but not handed out is said as interrupted; a second
        # Ctrl-C ends the zurn and its batches are said as interrupted too.
        with tempfile.TemporaryDirectory() as folder:
            fake, _, holding = write_holding_zurn(folder)
            paths = ["/m/a", "/m/held"] + ["/m/z%03d" % i for i in range(300)]
            run = subprocess.Popen([sys.executable, CLUSTER, "--zurn", fake, "--workers", "1", "--batch-files", "1",
                                    "--files-from", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
            run.stdin.write("".join(p + "\n" for p in paths).encode())
            run.stdin.close()
            deadline = time.monotonic() + 30
            while not os.path.exists(holding) and time.monotonic() < deadline:
                time.sleep(0.01)
            run.send_signal(signal.SIGINT)
            time.sleep(0.3)
            self.assertIsNone(run.poll(), "the batch still out is waited for")
            run.send_signal(signal.SIGINT)
            out = run.stdout.read()
            run.wait(timeout=60)
            run.stdout.close()
        stream = Stream(out)
        self.assertEqual(run.returncode, 130)
        self.assertTrue(stream.summaries[0]["interrupted"])
        interrupted = [r["path"] for r in stream.records if r.get("reason") == "scan interrupted"]
        self.assertEqual([r["path"] for r in stream.records if r["path"] not in interrupted], ["/m/a"])
        self.assertTrue({"/m/held", "/m/z000", "/m/z299"} <= set(interrupted), interrupted[:5])
        self.assertLessEqual(set(stream.paths()), set(paths))
        self.assertEqual(stream.summaries[0]["not_checked"], len(interrupted))

    def test_a_zurn_of_another_schema_is_refused_before_anything_is_written(self):
        with tempfile.TemporaryDirectory() as folder:
            fake = os.path.join(folder, "zurn")
            write_python_program(fake,
                                 "import os, sys\n"
                                 "if '--help' in sys.argv:\n"
                                 "    print('--files-from --jobs -0 --batch-marks')\n"
                                 "    sys.exit()\n"
                                 "sys.stdout.write('{\"record\": \"start\", \"schema\": 2}\\n')\n"
                                 "sys.stdout.flush()\n"
                                 "while os.read(0, 65536):\n"
                                 "    pass\n")
            run = subprocess.run([sys.executable, CLUSTER, "--zurn", fake, "--workers", "2", "--files-from", "-"],
                                 input=b"/m/a\n/m/b\n", capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stdout, b"")
        self.assertIn(b"does not start: zurn writes JSON lines schema 2", run.stderr)

    def test_a_forked_child_says_why_its_program_does_not_run(self):
        import errno

        with tempfile.TemporaryDirectory() as folder:
            for program, code in ((os.path.join(folder, "missing"), errno.ENOENT), (folder, errno.EACCES),
                                  ("zurn-cluster-no-such-program", errno.ENOENT)):
                with self.subTest(program=program):
                    child = self.tool.Child([program], forked=True)
                    with self.assertRaises(OSError) as said:
                        child.confirm()
                    self.assertEqual(said.exception.errno, code)
                    child.close()
            child = self.tool.Child([sys.executable, "-c", "print('ran')"], forked=True)
            child.confirm()
            self.assertEqual(child.wait(), 0)
            self.assertEqual(self.tool.read_left(child.stdout), b"ran\n")
            child.close()

    def test_version_and_options_refused_before_anything_runs(self):
        zurn_version = subprocess.run([ZURN, "--version"], capture_output=True, text=True).stdout.split()[-1]
        # Also as a program of its own: its interpreter line (no site-packages) finds its module.
        for command in ([sys.executable, CLUSTER, "--version"], [CLUSTER, "--version"]):
            with self.subTest(command=command[0]):
                version = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(version.returncode, 0)
                self.assertEqual(version.stdout, "zurn-cluster %s\n" % zurn_version)
        for arguments, message in ((["-0", "/tmp"], "-0 needs --files-from"),
                                   (["--workers", "0", "/tmp"], "must be positive"),
                                   ([], "give PATH... or --files-from FILE")):
            with self.subTest(arguments=arguments):
                run = subprocess.run([sys.executable, CLUSTER, *arguments], capture_output=True, text=True)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, "")
                self.assertIn(message, run.stderr)


def write_python_program(path, body):
    """An executable Python program at `path`: this interpreter's line, then `body`."""
    with open(path, "w") as f:
        f.write("#!%s\n%s" % (sys.executable, body))
    os.chmod(path, 0o755)


def write_holding_zurn(folder):
    """A fake zurn (path, release file, holding file) that checks every
    listed path at once but holds at /m/held (touching the holding file)
    until the release file appears."""
    release = os.path.join(folder, "release")
    holding = os.path.join(folder, "holding")
    fake = os.path.join(folder, "zurn")
    write_python_program(fake,
                         "import os, sys, time\n"
                         "args, out = sys.argv[1:], sys.stdout.buffer\n"
                         "start = b'{\"record\": \"start\", \"schema\": 1}\\n'\n"
                         "if '--help' in args:\n"
                         "    out.write(b'--files-from --jobs -0 --batch-marks')\n"
                         "    sys.exit()\n"
                         "out.write(start)\n"
                         "if '--batch-marks' not in args:\n"
                         "    sys.exit()\n"
                         "out.flush()\n"
                         "pending, count = b'', 0\n"
                         "while chunk := os.read(0, 65536):\n"
                         "    entries = (pending + chunk).split(b'\\0')\n"
                         "    pending = entries.pop()\n"
                         "    for entry in entries:\n"
                         "        if entry == b'/m/held':\n"
                         "            open(%r, 'w').close()\n"
                         "            while not os.path.exists(%r):\n"
                         "                time.sleep(0.01)\n"
                         "        if entry:\n"
                         "            out.write(b'{\"record\": \"file\", \"path\": \"%%s\"}\\n' %% entry)\n"
                         "            count += 1\n"
                         "        else:\n"
                         "            out.write(b'{\"record\": \"batch_end\", \"scanned\": %%d}\\n' %% count)\n"
                         "            count = 0\n"
                         "            out.flush()\n" % (holding, release))
    return fake, release, holding


def is_batch_run(process):
    """A zurn checking a batch (not the tool's first look at zurn's options)."""
    import psutil

    try:
        command = process.cmdline() if process.name() == "zurn" else []
    except psutil.Error:
        return False
    return "--files-from" in command and "/dev/null" not in command


class LocalDaskCluster:
    """A scheduler and worker processes started as on separate machines
    (without nannies, so a killed worker stays dead)."""

    def __init__(self, folder, workers):
        self.file = os.path.join(folder, "scheduler.json")
        self.processes = []
        self.workers = []
        self.count = workers

    def start(self, *module_and_arguments):
        process = subprocess.Popen([sys.executable, "-m", *module_and_arguments],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def __enter__(self):
        if os.path.exists(self.file):
            os.remove(self.file)
        self.start("distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                   "--no-dashboard", "--scheduler-file", self.file)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.file) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(self.file) as f:
            self.address = json.load(f)["address"]
        for _ in range(self.count):
            self.workers.append(self.start("distributed.cli.dask_worker", "--nthreads", "1", "--no-nanny",
                                           "--no-dashboard", "--scheduler-file", self.file))
        import distributed
        with distributed.Client(self.address, timeout=60) as client:
            client.wait_for_workers(self.count, timeout=60)
        return self

    def __exit__(self, *_):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def kill_a_worker_running_batch(self, still_running):
        """Kills (SIGKILL) the first worker seen running zurn, and that zurn,
        as a machine that dies would lose both. True when one was killed."""
        import psutil

        while still_running():
            for worker in self.workers:
                try:
                    children = psutil.Process(worker.pid).children()
                except psutil.NoSuchProcess:
                    continue
                runs = [c for c in children if is_batch_run(c)]
                if runs:
                    worker.send_signal(signal.SIGKILL)
                    for child in runs:
                        with contextlib.suppress(psutil.NoSuchProcess):
                            child.kill()
                    return True
            time.sleep(0.005)
        return False


if __name__ == "__main__":
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and result.testsRun == len(result.skipped) else 0)
