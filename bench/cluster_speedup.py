#!/usr/bin/python3
"""Speed-up of zurn-cluster with a local cluster over one zurn process, on
one generated tree of built documents (not part of ./test.sh).

    bench/cluster_speedup.py [--documents N] [--workers W] [--runs R]

Needs a build (BUILD_DIR, default build/). Both sides are timed from start to
exit, the cluster's start-up included; the tree is read once first so both
find it in the page cache. Prints the median of R runs of each and the ratio.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import document_tree  # noqa: E402


def timed(command):
    started = time.monotonic()
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    elapsed = time.monotonic() - started
    if run.returncode not in (0, 1):
        sys.exit("bench: %s ended with status %d" % (command[0], run.returncode))
    return elapsed, run.stdout.count(b"\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--documents", type=int, default=60000)
    p.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1))
    p.add_argument("--runs", type=int, default=3)
    args = p.parse_args()
    build = os.environ.get("BUILD_DIR", os.path.join(REPO, "build"))
    zurn = os.path.join(build, "bin", "zurn")
    single = [zurn, "--json", "--full-report"]
    if "--jobs" in subprocess.run([zurn, "--help"], capture_output=True, text=True).stdout:
        single += ["--jobs", "1"]
    with tempfile.TemporaryDirectory(prefix="zurn-cluster-bench-") as folder:
        tree = os.path.join(folder, "tree")
        document_tree.build_tree(tree, os.path.join(build, "bin", "zurn-samples"), args.documents)
        cluster = [sys.executable, os.path.join(REPO, "tools", "zurn-cluster"), "--zurn", zurn,
                   "--workers", str(args.workers), "--full-report", tree]
        timed(single + [tree])  # warms the page cache
        one, many = [], []
        for _ in range(args.runs):
            seconds, lines_one = timed(single + [tree])
            one.append(seconds)
            seconds, lines_many = timed(cluster)
            many.append(seconds)
            if lines_one != lines_many:
                sys.exit("bench: the two runs listed %d and %d lines" % (lines_one, lines_many))
    t_one, t_many = statistics.median(one), statistics.median(many)
    print("documents: %d (listed lines %d), runs: %d, load average at the end: %.1f"
          % (args.documents, lines_one, args.runs, os.getloadavg()[0]))
    print("one zurn process:            %7.2f s  (%.0f files/s)" % (t_one, lines_one / t_one))
    print("zurn-cluster, %2d workers:    %7.2f s  (%.0f files/s)" % (args.workers, t_many, lines_many / t_many))
    print("speed-up: %.2fx" % (t_one / t_many))


if __name__ == "__main__":
    main()
