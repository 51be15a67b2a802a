#!/usr/bin/env python3
"""Figures for swfhelper-play: the time from an exec POST to its answer against running the
helper itself for the same command, and the server's peak memory.

    bench/play.py --play build/release/src/play/swfhelper-play --helper build/release/swfhelper \
        [--runs 300] [--runtime DIR]

Both sides start every round from the same list file (a full list of 100 entries, restored before
each run), in rounds that alternate the two, on the same disk. The exec is timed at the client,
over one kept-alive connection, from sending the request to having read the whole answer; the
helper is timed from fork to exit, as a projector would start it. Medians are printed, with the
ratio, and the server's peak resident set (VmHWM) after all runs.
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

COMMAND = ["hs_eintrag", "/liste.txt", "Jürgen Maria", "500"]


def movie_bytes():
    # A Flash 5 movie header, 550 x 400 pixels, 12 frames a second, one empty frame.
    bits = "01111" + "".join(format(v, "015b") for v in (0, 550 * 20, 0, 400 * 20))
    bits += "0" * (-len(bits) % 8)
    rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    body = rect + bytes([0, 12, 1, 0, 0, 0])
    return b"FWS" + bytes([5]) + (8 + len(body)).to_bytes(4, "little") + body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--play", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--runtime", default=None)
    parser.add_argument("--runs", type=int, default=300)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="swfplay-bench-", dir=os.environ.get("BENCH_WORK"))
    folder = os.path.join(work, "Quiz")
    os.makedirs(folder)
    with open(os.path.join(folder, "quiz.swf"), "wb") as f:
        f.write(movie_bytes())
    runtime = args.runtime
    if runtime is None:
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime)
        open(os.path.join(runtime, "ruffle.js"), "w").close()

    # A full list to start from, as the helper writes it.
    list_path = os.path.join(folder, "liste.txt")
    subprocess.run([args.helper, "hs_reset", "/liste.txt"], cwd=folder, check=True)
    for i in range(100):
        subprocess.run([args.helper, "hs_eintrag", "/liste.txt", f"Name{i}", str(1000 - i)],
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
    master = os.path.join(work, "master.txt")
    shutil.copyfile(list_path, master)

    server = subprocess.Popen([os.path.abspath(args.play), "--no-browser", "--runtime", runtime,
                               os.path.join(folder, "quiz.swf")],
                              stdout=subprocess.PIPE, text=True)
    address = None
    for line in server.stdout:
        match = re.search(r"http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32}/)", line)
        if match:
            port, prefix = int(match.group(1)), match.group(2)
            address = True
            break
    if not address:
        sys.exit("bench/play.py: the server printed no address")

    connection = http.client.HTTPConnection("127.0.0.1", port)
    origin = f"http://127.0.0.1:{port}"
    body = urllib.parse.urlencode({"line": "swfhelper.exe\t" + "\t".join(COMMAND)})
    headers = {"Origin": origin, "Content-Type": "application/x-www-form-urlencoded"}

    def exec_once():
        shutil.copyfile(master, list_path)
        start = time.perf_counter()
        connection.request("POST", prefix + "exec", body, headers)
        answer = connection.getresponse().read()
        elapsed = time.perf_counter() - start
        if b'"exitCode":0' not in answer:
            sys.exit(f"bench/play.py: exec failed: {answer!r}")
        return elapsed

    def helper_once():
        shutil.copyfile(master, list_path)
        start = time.perf_counter()
        subprocess.run([args.helper] + COMMAND, cwd=folder, check=True)
        return time.perf_counter() - start

    for _ in range(10):  # warm both up
        exec_once()
        helper_once()
    exec_times, helper_times = [], []
    for _ in range(args.runs):
        exec_times.append(exec_once())
        helper_times.append(helper_once())

    with open(f"/proc/{server.pid}/status") as status:
        peak = re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1)
    connection.request("POST", prefix + "quit", "", headers)
    connection.getresponse().read()
    server.wait(timeout=30)
    shutil.rmtree(work)

    exec_median = statistics.median(exec_times) * 1000
    helper_median = statistics.median(helper_times) * 1000
    print(f"runs: {args.runs} each, alternating; list of 100 entries, command {' '.join(COMMAND)}")
    print(f"exec POST to answer, median: {exec_median:.3f} ms")
    print(f"swfhelper itself, median:    {helper_median:.3f} ms")
    print(f"ratio: {exec_median / helper_median:.2f}")
    print(f"server peak RSS (VmHWM): {int(peak) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
