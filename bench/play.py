#!/usr/bin/env python3
"""Figures for swfhelper-play: the time from an exec POST to its answer against running the
helper itself for the same command, and the server's peak memory.

    bench/play.py --play build/release/src/play/swfhelper-play --helper build/release/swfhelper \
        [--runs 300] [--runtime DIR]

Both sides start every round from the same list file (a full list of 100 entries, restored before
each run), in rounds that alternate the two, on the same disk. The exec is timed at the client,
over one kept-alive connection, from sending the request to having read the whole answer; the
helper is timed from fork to exit, as a projector would start it. Medians are printed, with the
ratio, and the server's peak resident set (VmHWM) after these runs and again after the held
connections below. It signs in as the program's
page does, whichever form of address the build prints (bench/play_signin.py), so older builds
can be measured beside it. Then 500 connections are opened
and held (half idle, half sending a header line now and then, as a slow client does) and the
execs are timed again, on the kept-alive connection and on a new connection each, as a page
that has to connect anew would.
"""
import argparse
import http.client
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

from play_signin import parse_address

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
        address = parse_address(line)
        if address:
            break
    if not address:
        sys.exit("bench/play.py: the server printed no address")
    port, _, signin = address

    connection = http.client.HTTPConnection("127.0.0.1", port)
    body = urllib.parse.urlencode({"line": "swfhelper.exe\t" + "\t".join(COMMAND)})
    headers = {**signin, "Content-Type": "application/x-www-form-urlencoded"}

    def exec_once(fresh=False):
        shutil.copyfile(master, list_path)
        start = time.perf_counter()
        use = http.client.HTTPConnection("127.0.0.1", port) if fresh else connection
        use.request("POST", "/exec", body, headers)
        answer = use.getresponse().read()
        if fresh:
            use.close()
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

    def peak_kib():
        with open(f"/proc/{server.pid}/status") as status:
            return int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1))

    peak = peak_kib()

    held = []
    for i in range(500):
        held.append(socket.create_connection(("127.0.0.1", port)))
        if i % 2:
            held[-1].sendall(b"POST /exec HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
    busy_kept, busy_fresh = [], []
    for i in range(args.runs // 3):
        if i % 20 == 0:
            for s in held[1::2]:
                s.sendall(b"X-Slow: 1\r\n")
        busy_kept.append(exec_once())
        busy_fresh.append(exec_once(fresh=True))
    peak_held = peak_kib()
    for s in held:
        s.close()
    connection.request("POST", "/quit", "", headers)
    connection.getresponse().read()
    server.wait(timeout=30)
    shutil.rmtree(work)

    exec_median = statistics.median(exec_times) * 1000
    helper_median = statistics.median(helper_times) * 1000
    print(f"runs: {args.runs} each, alternating; list of 100 entries, command {' '.join(COMMAND)}")
    print(f"exec POST to answer, median: {exec_median:.3f} ms")
    print(f"swfhelper itself, median:    {helper_median:.3f} ms")
    print(f"ratio: {exec_median / helper_median:.2f}")
    print(f"with 500 idle and slow connections held, median: "
          f"{statistics.median(busy_kept) * 1000:.3f} ms kept-alive, "
          f"{statistics.median(busy_fresh) * 1000:.3f} ms on a new connection, "
          f"slowest {max(busy_kept + busy_fresh) * 1000:.1f} ms ({len(busy_kept)} each)")
    print(f"server peak RSS (VmHWM): {peak / 1024:.1f} MiB after the execs, "
          f"{peak_held / 1024:.1f} MiB after the 500 connections")


if __name__ == "__main__":
    main()
