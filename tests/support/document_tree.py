"""A generated tree of built documents for whole-program runs: the sample
documents written by zurn-samples (infected and clean), damaged copies of
them, the shared corpus once, the entries zurn's walk passes over (names
without the usual extensions are checked by content; folders beginning with '.', links and a FIFO that
match a mask, each said as not checked) and names that need escaping in JSON
or that a DOS path cannot address (checked all the same)."""

import os
import random
import shutil
import stat
import subprocess
import tempfile


def sample_documents(zurn_samples):
    """{relative path: bytes} of the documents zurn-samples writes."""
    with tempfile.TemporaryDirectory(prefix="zurn-samples-") as folder:
        subprocess.run([zurn_samples, folder], check=True, stdout=subprocess.DEVNULL)
        documents = {}
        for base, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    documents[os.path.relpath(path, folder)] = f.read()
        return documents


def _damaged(data, rng):
    """A copy cut short or with a run of bytes overwritten: the check meets
    broken tables and falls back to the whole-file pass, or finds no header."""
    data = bytearray(data)
    if rng.random() < 0.5:
        return bytes(data[: rng.randrange(8, max(9, len(data)))])
    start = rng.randrange(0, len(data))
    for i in range(start, min(len(data), start + rng.randrange(1, 64))):
        data[i] = rng.randrange(256)
    return bytes(data)


OLE2_MAGIC = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
EXTENSIONS = (".doc", ".DOC", ".xls", ".Xlt", ".dot", ".XLS")


def build_tree(root, zurn_samples, count, corpus_dir=None, seed=17):
    """Writes about `count` documents under `root` (bytes or str). Returns the
    number of documents written that zurn's walk should check."""
    rng = random.Random(seed)
    root = os.fsencode(root)
    samples = sorted(sample_documents(zurn_samples).items())
    written = 0

    def put(relative, data):
        nonlocal written
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        # zurn's walk checks a file by its first bytes, whatever its name: a
        # copy damaged in its header is looked at, not checked.
        if data.startswith((OLE2_MAGIC, b"PK\x03\x04", b"PK\x05\x06")):
            written += 1

    for i in range(count):
        folder = b"d%02d/s%d" % (i % 37, i % 5) if i % 3 else b"d%02d" % (i % 37)
        name, data = samples[i % len(samples)]
        if i % 4 == 0:
            data = _damaged(data, rng)
        put(folder + b"/f%05d" % i + EXTENSIONS[i % len(EXTENSIONS)].encode(), data)

    if corpus_dir and os.path.isdir(corpus_dir):
        for base, _, names in os.walk(corpus_dir):
            for name in names:
                if name.lower().endswith((".doc", ".dot", ".xls", ".xlt")):
                    with open(os.path.join(base, name), "rb") as f:
                        put(b"corpus/" + os.fsencode(name), f.read())

    infected = dict(samples)["word/macro97.doc"]
    # Names that JSON must escape or a DOS path cannot address; a hidden file,
    # and a file in a hidden folder, are checked like any other.
    for name in (b"new\nline.doc", b'say "hi".xls', b"latin1-\xe9.doc", "grüße.doc".encode(),
                 b"tab\there.doc", b".hidden-file.doc", b"back\\slash.doc", b"c:colon.doc"):
        put(b"names/" + name, infected)
    put(b".dotfolder/inside.doc", infected)
    # Documents by content whatever their names: checked.
    put(b"names/notes.txt", infected)
    put(b"names/nodot", infected)
    # Entries the walk passes over.
    os.symlink(os.path.join(root, b"names/new\nline.doc"), os.path.join(root, b"names/link.doc"))
    os.symlink(os.path.join(root, b"d00"), os.path.join(root, b"linked-folder"))
    os.mkfifo(os.path.join(root, b"names/pipe.xls"))
    return written


def _copy_entry(source, destination):
    if stat.S_ISFIFO(os.lstat(source).st_mode):
        os.mkfifo(destination)  # never opened: a read would wait for a writer
    else:
        shutil.copy2(source, destination)


def copy_tree(source, destination):
    shutil.copytree(source, destination, symlinks=True, copy_function=_copy_entry)
