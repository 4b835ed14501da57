#!/usr/bin/python3
"""Times one program from its start to its exit, for the benchmark scripts:

    bench/timed_run.py OUTPUT -- PROGRAM [ARGUMENT...]

The program's standard output and error go to OUTPUT. Prints "wall cpu
peak_kB status": wall seconds from the spawn to the exit, CPU seconds (user +
system) from wait4, so no wrapper's own start-up or exit falls inside the
span; both sides of a comparison pay the same spawn (about a millisecond) and
nothing more. The peak resident set is wait4's, which Linux keeps across the
exec: it is never below this script's own (about 13 MB), so only larger peaks
tell the programs apart.
"""

import os
import sys
import time


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    output, command = sys.argv[1], sys.argv[3:]
    fd = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, fd, 1), (os.POSIX_SPAWN_DUP2, fd, 2), (os.POSIX_SPAWN_CLOSE, fd)]
    started = time.monotonic()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - started
    os.close(fd)
    print("%.4f %.4f %d %d" % (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, os.waitstatus_to_exitcode(status)))


if __name__ == "__main__":
    main()
