"""Lists every stream of a compound file as an independent reader sees it.

Usage: list_streams.py FILE
Prints one line per stream: path (parts joined by '/'), size, contents in hex.
Exit status 3 when olefile is not installed, 2 when the file is not accepted.
"""
import sys

try:
    import olefile
except ImportError:
    sys.exit(3)


def main(path):
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as e:  # any refusal of the file is the answer
        print("refused: %s" % e, file=sys.stderr)
        return 2
    for parts in ole.listdir(streams=True, storages=False):
        data = ole.openstream(parts).read()
        print("%s\t%d\t%s" % ("/".join(parts), len(data), data.hex()))
    ole.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
