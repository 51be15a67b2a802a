# swfhelper-web-index: writes swfhelper-names.json, the names of every file and folder of a web
# site's folder as they are stored, for swfhelper-web's worker (swfhelper-sw.js). A movie written
# for Windows asks for "highscore.txt" where the copied CD holds "HIGHSCORE.TXT"; a web server that
# tells case apart answers 404. With this file beside the worker, the worker asks for the name as
# stored, as Windows finds it (see docs/web.md).
#
#   python3 swfhelper-web-index.py [FOLDER]
#
# FOLDER is the folder where swfhelper-sw.js lies (default: the current folder); the index goes
# there. Run it again whenever files are added or renamed. Needs Python 3.6 or later, nothing else.
import json
import os
import sys

NAMES_FILE = "swfhelper-names.json"
# The worker reads no larger index (src/web/windows_names.js).
MAX_BYTES = 4 * 1024 * 1024
MAX_COUNT = 100000


def byte_order(name):
    return name.encode("utf-8", "surrogateescape")


def collect(top):
    """The folders below top (relative, "/"-separated, "" for top) and their entries; the names
    that no URL can reach (not UTF-8) are left out and returned apart."""
    folders = {}
    unreachable = []
    for path, dirs, files in os.walk(top, onerror=lambda e: unreachable.append(e.filename)):
        relative = os.path.relpath(path, top).replace(os.sep, "/")
        relative = "" if relative == "." else relative
        names = []
        for name in dirs + files:
            if name.startswith("."):  # hidden: never found, as in swfhelper-play
                continue
            try:
                name.encode("utf-8")
            except UnicodeEncodeError:
                unreachable.append(os.path.join(path, name))
                continue
            if relative == "" and name == NAMES_FILE:
                continue
            names.append(name)
        # Hidden folders and folders of unreachable names are not entered.
        dirs[:] = [d for d in dirs if d in names]
        folders[relative] = sorted(names, key=byte_order)
    return folders, unreachable


def main(argv):
    top = argv[1] if len(argv) > 1 else "."
    if len(argv) > 2 or top in ("-h", "--help"):
        print("Aufruf: python3 swfhelper-web-index.py [ORDNER]\n"
              "Schreibt ORDNER/" + NAMES_FILE + " (ORDNER: wo swfhelper-sw.js liegt; "
              "ohne Angabe der aktuelle Ordner).")
        return 0 if len(argv) == 2 else 2
    if not os.path.isdir(top):
        print("swfhelper-web-index: " + top + " ist kein Ordner.", file=sys.stderr)
        return 1
    folders, unreachable = collect(top)
    for path in unreachable:
        print("swfhelper-web-index: übergangen (kein UTF-8-Name oder nicht lesbar): "
              + os.fsencode(path).decode("utf-8", "backslashreplace"), file=sys.stderr)
    count = sum(len(names) for names in folders.values())
    text = json.dumps({"format": "swfhelper-names", "version": 1, "folders": folders},
                      ensure_ascii=False, sort_keys=True, separators=(",", ":")) + "\n"
    data = text.encode("utf-8")
    if count > MAX_COUNT or len(data) > MAX_BYTES:
        print("swfhelper-web-index: " + str(count) + " Namen sind zu viele (höchstens "
              + str(MAX_COUNT) + ", " + str(MAX_BYTES // (1024 * 1024)) + " MB): den Worker und "
              "den Index in den Ordner der Filme legen, nicht an die Spitze einer großen Site.",
              file=sys.stderr)
        return 1
    target = os.path.join(top, NAMES_FILE)
    temporary = os.path.join(top, "." + NAMES_FILE + ".tmp")
    try:
        with open(temporary, "wb") as out:
            out.write(data)
        os.replace(temporary, target)
    except OSError as error:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        print("swfhelper-web-index: " + target + " lässt sich nicht schreiben: "
              + str(error.strerror), file=sys.stderr)
        return 1
    print(target + ": " + str(count) + " Namen in " + str(len(folders)) + " Ordnern.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
