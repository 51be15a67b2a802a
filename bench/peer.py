#!/usr/bin/env python3
"""The benchmark's peer: swfhelper's list and settings commands written the way a user would
script them in Python, straightforwardly, with the same durable write (temporary file, fsync,
rename, fsync of the directory). Used by bench/run.sh only; it is not part of the program.

    peer.py hs_reset /s.txt
    peer.py hs_check /s.txt
    peer.py hs_eintrag /s.txt NAME POINTS
    peer.py hs2_eintrag /t.txt NAME POINTS TIME
    peer.py config KEY VALUE
"""
import os
import sys
import tempfile
import time

SIMPLE = ("n", "p", "d")
TIMED = ("name", "punkte", "zeit", "datum")
PLACES = 100


def write_durably(path, text):
    directory = os.path.dirname(path) or "."
    fd, temp = tempfile.mkstemp(dir=directory, prefix="." + os.path.basename(path) + ".")
    with os.fdopen(fd, "w", encoding="latin-1", newline="") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temp, path)
    dir_fd = os.open(directory, os.O_RDONLY)
    os.fsync(dir_fd)
    os.close(dir_fd)


def encode(value):
    return value.replace("&", "%26").replace("\r", "%0D").replace("\n", "%0A")


def read_list(path, keys):
    with open(path, encoding="latin-1", newline="") as f:
        lines = f.read().splitlines()
    entries = []
    for i in range(1, PLACES + 1):
        line = lines[i - 1] if i <= len(lines) else ""
        pairs = {}
        for pair in line.split("&"):
            if "=" in pair:
                key, value = pair.split("=", 1)
                pairs.setdefault(key, value)
        entries.append([pairs.get(f"{key}{i}", "") for key in keys])
    return entries


def write_list(path, keys, entries):
    lines = []
    for i, entry in enumerate(entries, start=1):
        lines.append("".join(f"&{key}{i}={encode(value)}" for key, value in zip(keys, entry)))
    write_durably(path, "".join(line + "\r\n" for line in lines) + "&ok=1\r\n")


def fresh(keys):
    return [["0" if key in ("p", "punkte", "zeit") else "" for key in keys] for _ in range(PLACES)]


def is_empty(entry):
    return all(value in ("", "0") for value in entry)


def main(argv):
    command = argv[1]
    today = time.strftime("%d.%m.%Y")
    if command == "config":
        path = os.getcwd() + "config.dat"
        settings = {}
        if os.path.isfile(path):
            with open(path, encoding="latin-1", newline="") as f:
                for pair in f.read().split("&"):
                    if "=" in pair:
                        key, value = pair.split("=", 1)
                        settings[key] = value
        settings[encode(argv[2]).replace("=", "%3D")] = encode(argv[3])
        write_durably(path, "".join(f"&{key}={value}" for key, value in settings.items()))
        return 0

    path = os.getcwd() + argv[2]
    if command in ("hs_reset", "hs_check"):
        if command == "hs_reset" or not os.path.isfile(path):
            write_list(path, SIMPLE, fresh(SIMPLE))
    elif command == "hs_eintrag":
        entries = read_list(path, SIMPLE)
        points = int(argv[4])
        for place, entry in enumerate(entries):
            if is_empty(entry) or int(entry[1]) <= points:
                entries.insert(place, [argv[3], str(points), today])
                write_list(path, SIMPLE, entries[:PLACES])
                break
    elif command == "hs2_eintrag":
        entries = read_list(path, TIMED)
        points, seconds = int(argv[4]), int(argv[5])
        for place, entry in enumerate(entries):
            old_points, old_seconds = int(entry[1]), int(entry[2])
            if is_empty(entry) or old_points > points or (
                old_points == points and old_seconds >= seconds
            ):
                entries.insert(place, [argv[3], str(points), str(seconds), today])
                write_list(path, TIMED, entries[:PLACES])
                break
    else:
        print(f"unknown command {command}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
