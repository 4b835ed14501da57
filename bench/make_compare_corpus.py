#!/usr/bin/env python3
"""Builds the side-by-side benchmark's inputs in OUT:

  list.txt     1456 signature records in the zurn-db list format (the shipped
               test records first, then seeded random ones)
  LIST.ndb     the same signatures for clamscan, one "Name:0:*:hex" line each
  corpus/      2000 documents in 20 folders: copies of the sample documents,
               some of them carrying a signature, a few of those with a broken
               compound header so that the whole file is searched raw

Deterministic for a given seed, so runs on two machines compare the same bytes.
"""
import os
import random
import re
import sys

RECORDS = 1456
FOLDERS = 20
PER_FOLDER = 100
LARGE = 200 * 1024


def read_shipped(path):
    records = []
    with open(path, encoding="ascii") as f:
        for line in f:
            m = re.match(r"^([0-9a-fA-F]{48})\s+(\S.*?)\s*$", line)
            if m:
                records.append((bytes.fromhex(m.group(1)), m.group(2)))
    return records


def samples(folder):
    found = []
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            ext = name.rsplit(".", 1)[-1].lower() if "." in name else ""
            if ext.startswith("do") or ext.startswith("xl"):
                found.append(os.path.join(root, name))
    return sorted(found)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: make_compare_corpus.py SIGNATURES_TXT SAMPLE_DIR OUT [BUILT_DIR]")
    shipped_path, sample_dir, out = sys.argv[1:4]
    # Documents made by the test document builder, whose macros carry the
    # shipped test signatures: they make the scanner inspect real macro code.
    built = samples(sys.argv[4]) if len(sys.argv) == 5 else []
    rng = random.Random(1456)

    records = read_shipped(shipped_path)
    while len(records) < RECORDS:
        records.append((bytes(rng.randrange(256) for _ in range(24)), "Bench.%04d" % len(records)))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "list.txt"), "w", encoding="ascii") as f:
        for sig, name in records:
            f.write("%s %s\n" % (sig.hex(), name))
    with open(os.path.join(out, "LIST.ndb"), "w", encoding="ascii") as f:
        for sig, name in records:
            f.write("%s:0:*:%s\n" % (re.sub(r"[^A-Za-z0-9._!-]", "_", name), sig.hex()))

    sources = samples(sample_dir)
    if not sources:
        sys.exit("no .do?/.xl? samples under " + sample_dir)
    # Mostly the small and middle-sized samples, now and then a large one: an
    # average near 44 KB, as in a typical folder of office documents.
    small = [p for p in sources if os.path.getsize(p) <= LARGE]
    large = [p for p in sources if os.path.getsize(p) > LARGE] or small
    total = 0
    infected = 0
    built_used = 0
    for folder in range(FOLDERS):
        path = os.path.join(out, "corpus", "F%02d" % folder)
        os.makedirs(path, exist_ok=True)
        for i in range(PER_FOLDER):
            from_builder = bool(built) and rng.random() < 0.1
            if from_builder:
                src = rng.choice(built)
                built_used += 1
            else:
                src = rng.choice(large if rng.random() < 0.01 else small)
            with open(src, "rb") as f:
                data = bytearray(f.read())
            if not from_builder and len(data) >= 512 and rng.random() < 0.2:
                sig, _ = rng.choice(records)
                at = rng.randrange(len(data) - 24)
                data[at:at + 24] = sig
                infected += 1
                if data[:4] == b"\xd0\xcf\x11\xe0" and rng.random() < 0.25:
                    data[44:48] = b"\0\0\0\0"  # no FAT sectors: the header is broken
            ext = ".doc" if os.path.basename(src).lower().split(".")[-1].startswith("do") else ".xls"
            with open(os.path.join(path, "D%03d%s" % (i, ext)), "wb") as f:
                f.write(data)
            total += len(data)
    print("corpus: %d files, %.1f MB, %d copies with a signature put in at random, "
          "%d built documents with macros" %
          (FOLDERS * PER_FOLDER, total / 1e6, infected, built_used))


if __name__ == "__main__":
    main()
