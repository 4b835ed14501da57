#!/usr/bin/python3
"""Speed of zurn-cluster on this machine against one zurn process, on one
generated tree of built documents, and the memory of the zurn-cluster client
over many results (not part of ./test.sh).

    bench/cluster_speedup.py [--documents N] [--runs R] [--memory-records M]

Needs a build (BUILD_DIR, default build/). Every side is timed as a whole
process, from its start to its exit (the cluster's start-up included), in
interleaved rounds after one run that puts the tree in the page cache; the
medians, min/max and ratios are printed with the load average. Sides:
one zurn with all cores, one zurn with --jobs 1, 2 and 4 (what the machine
gives to as many threads now, beside each speed-up of workers), zurn-cluster
with 4 workers (its default --jobs), and zurn-cluster with 1, 2 and 4
workers of --jobs 1.
zurn-cluster is started as a program (its own interpreter line).

BASELINE_BIN, when set, is the bin folder of another build (say, of the
commit before a change): its zurn and zurn-cluster run the same sides in
the same rounds, and both builds' figures are printed.
Then zurn-cluster is run with a fake zurn that lists M synthetic files and
answers every batch at once, and its peak resident memory (from wait4) is
printed: that is the client's bound, the results being M records.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import document_tree  # noqa: E402

# A zurn that checks nothing: enough of its options for zurn-cluster, a
# listing of N synthetic paths, and one clean record per path fed.
FAKE_ZURN = r'''#!/usr/bin/python3
import os, sys
args = sys.argv[1:]
out = sys.stdout.buffer
start = b'{"record": "start", "schema": 1, "program": "zurn", "version": "0", "database": {"path": "/x", "records": 1}, "mode": "scan"}\n'
if "--help" in args:
    out.write(b"--files-from --jobs -0 --batch-marks --list-targets\n")
elif "--list-targets" in args:
    n = int(os.environ["FAKE_FILES"])
    for i in range(n):
        out.write(b"/fake/d%04d/f%07d.doc\0" % (i % 1000, i))
    out.write(b'{"record": "summary", "scanned": 0, "infected": 0, "removed": 0, "not_checked": 0, "errors": 0, "interrupted": false, "elapsed_seconds": 0.0}\0')
elif "--batch-marks" in args:
    out.write(start)
    out.flush()
    pending = b""
    batch = 0
    while chunk := os.read(0, 1 << 16):
        entries = (pending + chunk).split(b"\0")
        pending = entries.pop()
        for entry in entries:
            if entry:
                out.write(b'{"record": "file", "path": "%s", "result": "clean", "virus": null, "action": null}\n' % entry)
                batch += 1
            else:
                out.write(b'{"record": "batch_end", "batch": 1, "scanned": %d, "infected": 0, "removed": 0, "not_checked": 0, "errors": 0}\n' % batch)
                batch = 0
                out.flush()
else:
    out.write(start)
    out.write(b'{"record": "summary", "scanned": 0, "infected": 0, "removed": 0, "not_checked": 0, "errors": 0, "interrupted": false, "elapsed_seconds": 0.0}\n')
'''


def timed(command, env=None):
    """(wall seconds, lines written, peak kB) of one whole run."""
    started = time.monotonic()
    with tempfile.TemporaryFile() as out:
        pid = os.posix_spawn(command[0], command, env or os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                                           (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
                                           (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.monotonic() - started
        out.seek(0)
        lines = sum(chunk.count(b"\n") for chunk in iter(lambda: out.read(1 << 20), b""))
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit("bench: %s ended with status %d" % (" ".join(command[:3]), code))
    return elapsed, lines, usage.ru_maxrss


def sides_of(bin_dir, tree, cores, label):
    """The commands of one build, by name."""
    zurn = os.path.join(bin_dir, "zurn")
    cluster_tool = os.path.join(bin_dir, "zurn-cluster")

    def cluster(workers, *more):
        return [cluster_tool, "--zurn", zurn, "--workers", str(workers), *more, "--full-report", tree]

    return {
        label + "zurn --jobs %d" % cores: [zurn, "--json", "--full-report", "--jobs", str(cores), tree],
        label + "zurn --jobs 1": [zurn, "--json", "--full-report", "--jobs", "1", tree],
        label + "zurn --jobs 2": [zurn, "--json", "--full-report", "--jobs", "2", tree],
        label + "zurn --jobs 4": [zurn, "--json", "--full-report", "--jobs", "4", tree],
        label + "cluster 4 workers": cluster(4),
        label + "cluster 1 x --jobs 1": cluster(1, "--jobs", "1"),
        label + "cluster 2 x --jobs 1": cluster(2, "--jobs", "1"),
        label + "cluster 4 x --jobs 1": cluster(4, "--jobs", "1"),
    }


def print_ratios(median, cores, label):
    all_cores = median[label + "zurn --jobs %d" % cores]
    print("%scluster 4 workers / zurn --jobs %d: %.2f (target: at most 1.3)"
          % (label, cores, median[label + "cluster 4 workers"] / all_cores))
    one = median[label + "zurn --jobs 1"]
    for workers in (1, 2, 4):
        speedup = one / median[label + "cluster %d x --jobs 1" % workers]
        # What one zurn gets from as many threads tells what the machine gives now.
        threads = ("" if workers == 1 else
                   "; zurn --jobs %d: %.2f" % (workers, one / median[label + "zurn --jobs %d" % workers]))
        print("%sspeed-up of %d workers of --jobs 1 over zurn --jobs 1: %.2f (target: at least %.1f%s)"
              % (label, workers, speedup, 0.6 * workers, threads))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--documents", type=int, default=20000)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--memory-records", type=int, default=1000000, help="0 skips the memory run")
    args = p.parse_args()
    build = os.environ.get("BUILD_DIR", os.path.join(REPO, "build"))
    bin_dir = os.path.join(build, "bin")
    baseline = os.environ.get("BASELINE_BIN")
    cluster_tool = os.path.join(bin_dir, "zurn-cluster")
    cores = os.cpu_count() or 1
    print("load average before: %.1f %.1f %.1f" % os.getloadavg())
    with tempfile.TemporaryDirectory(prefix="zurn-cluster-bench-") as folder:
        tree = os.path.join(folder, "tree")
        document_tree.build_tree(tree, os.path.join(bin_dir, "zurn-samples"), args.documents)
        sides = sides_of(bin_dir, tree, cores, "")
        if baseline:
            sides.update(sides_of(baseline, tree, cores, "baseline "))
        timed(sides["zurn --jobs 1"])  # the page cache
        seconds = {name: [] for name in sides}
        lines = {}
        for _ in range(args.runs):
            for name, command in sides.items():
                elapsed, lines[name], _ = timed(command)
                seconds[name].append(elapsed)
        if len(set(lines.values())) != 1:
            sys.exit("bench: the runs listed different numbers of lines: %r" % lines)
    median = {name: statistics.median(values) for name, values in seconds.items()}
    print("documents: %d (lines %d), runs: %d, load average after: %.1f %.1f %.1f"
          % (args.documents, next(iter(lines.values())), args.runs, *os.getloadavg()))
    for name, values in seconds.items():
        print("  %-31s median %7.3f s  (%.3f-%.3f)" % (name, median[name], min(values), max(values)))
    print_ratios(median, cores, "")
    if baseline:
        print_ratios(median, cores, "baseline ")

    if args.memory_records > 0:
        with tempfile.TemporaryDirectory(prefix="zurn-cluster-memory-") as folder:
            fake = os.path.join(folder, "zurn")
            with open(fake, "w") as f:
                f.write(FAKE_ZURN)
            os.chmod(fake, 0o755)
            env = dict(os.environ, FAKE_FILES=str(args.memory_records))
            elapsed, lines_out, peak = timed([cluster_tool, "--zurn", fake, "--workers", "4", "--full-report",
                                              "/fake"], env)
        print("client over %d synthetic results: %.1f s, %d lines, peak resident %.0f MB (target: under 200 MB)"
              % (args.memory_records, elapsed, lines_out, peak / 1024))


if __name__ == "__main__":
    main()
