#!/usr/bin/env python3
"""Figures for swfhelper-play on disc images and archives: the time from starting the program to
its address, for the same game as a read-only folder, an ISO (about 650 MB), a zip and a 7z, and
the server's peak memory while the game plays from each.

    bench/play_image.py --play build/release/src/play/swfhelper-play [--runs 7] [--keep]

The game: QUIZ.SWF started by AUTORUN.INF, a full list LISTE.TXT, 50 pictures of 256 KiB in
BILDER/ and a 600 MiB file VIDEO/INTRO.DAT (sparse in the folder, so the ISO is about 650 MB on
disk; zeros, so the archives stay small). Starts are taken in rounds that alternate the forms;
medians are printed. For memory, each form is started once, every picture, the movie and the
list are fetched, three execs enter into the list (in the game's data folder), the 600 MiB file
is asked for from each image (refused: a file that large is not played from an image), and the server's VmHWM is
read from /proc. It signs in whichever form of address the build prints (bench/play_signin.py).
Needs genisoimage, 7z (p7zip-full) and python3.
"""
import argparse
import http.client
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

from play_signin import parse_address


def movie_bytes():
    # A Flash 5 movie header, 550 x 400 pixels, 12 frames a second, one empty frame.
    bits = "01111" + "".join(format(v, "015b") for v in (0, 550 * 20, 0, 400 * 20))
    bits += "0" * (-len(bits) % 8)
    rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    body = rect + bytes([0, 12, 1, 0, 0, 0])
    return b"FWS" + bytes([5]) + (8 + len(body)).to_bytes(4, "little") + body


def full_list():
    lines = [f"&n{i}=Name{i}&p{i}={1000 - i}&d{i}=1.1.2004\r\n" for i in range(1, 101)]
    return ("".join(lines) + "&ok=1\r\n").encode()


def make_game(work):
    game = os.path.join(work, "Quiz")
    os.makedirs(os.path.join(game, "BILDER"))
    os.makedirs(os.path.join(game, "VIDEO"))
    with open(os.path.join(game, "QUIZ.SWF"), "wb") as f:
        f.write(movie_bytes())
    with open(os.path.join(game, "AUTORUN.INF"), "wb") as f:
        f.write(b"[autorun]\r\nopen=QUIZ.SWF\r\n")
    with open(os.path.join(game, "LISTE.TXT"), "wb") as f:
        f.write(full_list())
    for i in range(50):
        with open(os.path.join(game, "BILDER", f"B{i:02d}.JPG"), "wb") as f:
            f.write(os.urandom(256 * 1024))
    with open(os.path.join(game, "VIDEO", "INTRO.DAT"), "wb") as f:
        f.truncate(600 << 20)
    images = {"folder": game}
    images["iso"] = os.path.join(work, "Quiz2003.iso")
    subprocess.run(["genisoimage", "-quiet", "-J", "-r", "-o", images["iso"], game], check=True)
    images["zip"] = os.path.join(work, "quiz.zip")
    subprocess.run([sys.executable, "-c", """
import os, sys, zipfile
folder, out = sys.argv[1:3]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, folder))
""", game, images["zip"]], check=True)
    images["7z"] = os.path.join(work, "quiz.7z")
    subprocess.run(["7z", "a", "-bd", "-y", "-mx1", images["7z"], "."], cwd=game, check=True,
                   stdout=subprocess.DEVNULL)
    for root, dirs, files in os.walk(game):
        for name in files:
            os.chmod(os.path.join(root, name), 0o444)
        os.chmod(root, 0o555)
    return images


def start(play, runtime, given, data):
    begin = time.perf_counter()
    server = subprocess.Popen([play, "--no-browser", "--runtime", runtime, given],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              env={**os.environ, "XDG_DATA_HOME": data})
    output = ""
    for line in server.stdout:
        output += line
        address = parse_address(line)
        if address:
            return server, address[0], address[2], time.perf_counter() - begin
    sys.exit(f"bench/play_image.py: no address for {given}:\n{output}")


def stop(server):
    server.terminate()
    server.wait(timeout=30)


def play_and_measure(play, runtime, given, data):
    server, port, signin, _ = start(play, runtime, given, data)
    headers = {**signin, "Content-Type": "application/x-www-form-urlencoded"}
    root = urllib.parse.quote(os.path.basename(given))
    connection = http.client.HTTPConnection("127.0.0.1", port)

    def get(path):
        connection.request("GET", f"/files/{root}/{path}", headers=headers)
        answer = connection.getresponse()
        return answer.status, len(answer.read())

    served = 0
    for name in ["QUIZ.SWF", "liste.txt"] + [f"bilder/b{i:02d}.jpg" for i in range(50)]:
        status, length = get(name)
        if status != 200:
            sys.exit(f"bench/play_image.py: {name} from {given}: HTTP {status}")
        served += length
    for i in range(3):
        body = urllib.parse.urlencode({"line": f"swfhelper.exe\ths_eintrag\t\\liste.txt\tBench{i}\t5000"})
        connection.request("POST", "/exec", body, headers)
        answer = connection.getresponse().read()
        if b'"exitCode":0' not in answer:
            sys.exit(f"bench/play_image.py: exec on {given} failed: {answer!r}")
    # The disk's path reads a served file whole, so the folder is not asked for it.
    big_status = get("video/intro.dat")[0] if os.path.isfile(given) else None
    with open(f"/proc/{server.pid}/status") as status:
        peak = int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1))
    stop(server)
    return peak, served, big_status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--play", required=True)
    parser.add_argument("--runtime", default=None)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    args = parser.parse_args()
    play = os.path.abspath(args.play)

    work = tempfile.mkdtemp(prefix="swfplay-image-bench-", dir=os.environ.get("BENCH_WORK"))
    try:
        runtime = args.runtime
        if runtime is None:
            runtime = os.path.join(work, "runtime")
            os.makedirs(runtime)
            open(os.path.join(runtime, "ruffle.js"), "w").close()
        images = make_game(work)
        sizes = {form: os.path.getsize(path) for form, path in images.items() if form != "folder"}
        data = os.path.join(work, "data")

        times = {form: [] for form in images}
        for form, path in images.items():  # warm up the page cache and the data folder
            stop(start(play, runtime, path, data)[0])
        for _ in range(args.runs):
            for form, path in images.items():
                server, _, _, elapsed = start(play, runtime, path, data)
                times[form].append(elapsed)
                stop(server)

        print(f"start to address, median of {args.runs} runs in alternating rounds:")
        folder_median = statistics.median(times["folder"]) * 1000
        for form in images:
            median = statistics.median(times[form]) * 1000
            size = f", {sizes[form] / 1e6:.0f} MB" if form in sizes else ""
            print(f"  {form + size:16s}: {median:7.1f} ms  ({median - folder_median:+.1f} ms "
                  f"beside the folder; slowest {max(times[form]) * 1000:.1f} ms)")
        print("server peak RSS (VmHWM) after serving the movie, the list and 50 pictures, three "
              "execs and a refused 600 MiB file:")
        for form, path in images.items():
            peak, served, big_status = play_and_measure(play, runtime, path, data)
            big = f"; the 600 MiB file: HTTP {big_status}" if big_status else ""
            print(f"  {form:6s}: {peak / 1024:6.1f} MiB  ({served / 1e6:.1f} MB served{big})")
    finally:
        if args.keep:
            print(f"kept: {work}")
        else:
            subprocess.run(["chmod", "-R", "u+w", work])
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
