#!/usr/bin/env python3
"""Measures swfhelper against the floor (bench/floor.c) and the peer (bench/peer.py) and prints
the tables of bench/README.md. Called by bench/run.sh, which builds the programs first.

Every program runs in the same working directory with the same small environment, and every
run starts from the same copy of its file (restored before each run), so the runs compare like
with like:
  - instructions per run: valgrind --tool=callgrind, one run (the count is deterministic);
  - wall time: the median of hyperfine's runs, taken in rounds that alternate the programs;
  - peak memory: the median "Maximum resident set size" of /usr/bin/time -v over a few runs.
Then the large lists: hs_eintrag on a list whose 100 names are 1 MiB (and 2 MiB) each, against a
durable copy of the same file (cp and sync).
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ENV = {
    "PATH": "/usr/local/bin:/usr/bin:/bin",
    "HOME": os.environ.get("HOME", "/"),
    "LANG": "C.UTF-8",
}
MIB = 1 << 20


class Bench:
    def __init__(self, args):
        self.program = os.path.abspath(args.program)
        self.floor = os.path.abspath(args.floor)
        self.peer = [args.peer_python, os.path.abspath(args.peer)]
        self.work = os.path.abspath(args.work)
        self.runs = args.runs
        self.rss_runs = args.rss_runs
        self.masters = os.path.join(self.work, "masters")
        # Commands run in cwd. Lists land at cwd + "/s.txt"; the settings file at cwd directly
        # followed by "config.dat", so beside cwd, still inside the work directory.
        self.cwd = os.path.join(self.work, "run")
        self.paths = {"config.dat": self.cwd + "config.dat"}

    def path(self, file):
        return self.paths.get(file, os.path.join(self.cwd, file))

    # --- helpers -------------------------------------------------------------------------------

    def run(self, argv, check=True, **kwargs):
        result = subprocess.run(argv, cwd=self.cwd, env=ENV, capture_output=True, text=True,
                                **kwargs)
        if check and result.returncode != 0:
            sys.exit(f"failed: {' '.join(argv)}\n{result.stdout}{result.stderr}")
        return result

    def restore(self, name):
        shutil.copyfile(os.path.join(self.masters, name), self.path(name))

    def program_argv(self, words):
        return [self.program] + words

    # --- the usual lists -----------------------------------------------------------------------

    def make_lists(self):
        if os.path.isdir(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.masters)
        os.makedirs(self.cwd)
        p = self.program
        self.run([p, "hs_reset", "/s.txt"])
        self.run([p, "hs2_reset", "/t.txt"])
        for i in range(1, 101):
            self.run([p, "hs_eintrag", "/s.txt", f"Spieler{i:03d}", str(i * 37 % 1000)])
            self.run([p, "hs2_eintrag", "/t.txt", f"Spieler{i:03d}", str(i * 7 % 40),
                      str(i * 53 % 600)])
        for i in range(1, 51):
            self.run([p, "config", f"schluessel{i:02d}", f"wert-{i * 7919 % 10007}"])
        for name in ("s.txt", "t.txt", "config.dat"):
            shutil.copyfile(self.path(name), os.path.join(self.masters, name))

    def cases(self):
        s = self.path("s.txt")
        t = self.path("t.txt")
        c = self.path("config.dat")
        return [
            # name, file restored before each run, command words, floor mode and file
            ("hs_reset", "s.txt", ["hs_reset", "/s.txt"], ["replace", s]),
            ("hs_check", "s.txt", ["hs_check", "/s.txt"], ["stat", s]),
            ("hs_eintrag", "s.txt", ["hs_eintrag", "/s.txt", "Neu", "500"], ["read-replace", s]),
            ("hs2_eintrag", "t.txt", ["hs2_eintrag", "/t.txt", "Neu", "20", "300"],
             ["read-replace", t]),
            ("config", "config.dat", ["config", "schluessel25", "neu"], ["read-replace", c]),
        ]

    def check_peer_agrees(self, case):
        """The peer must leave the same bytes as the program, or it is not doing the same work."""
        name, file, words, _ = case
        outputs = []
        for argv in (self.program_argv(words), self.peer + words):
            self.restore(file)
            self.run(argv)
            with open(self.path(file), "rb") as f:
                outputs.append(f.read())
        if outputs[0] != outputs[1]:
            sys.exit(f"the peer's {name} writes other bytes than swfhelper's")

    def instructions(self, argv, file):
        self.restore(file)
        with tempfile.NamedTemporaryFile(dir=self.work, prefix="callgrind.") as out:
            result = self.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}"]
                              + argv)
        match = re.search(r"Collected : (\d+)", result.stderr)
        if not match:
            sys.exit(f"no instruction count from callgrind for {argv}:\n{result.stderr}")
        return int(match.group(1))

    def wall_times(self, argvs, file, runs, warmup=2, rounds=3, shell=False):
        """Median seconds of each command line, measured by hyperfine. The runs are split into
        rounds that take the commands in turn, so that a change in the machine's load (it is
        shared) falls on all of them alike. Before each run the file is restored and flushed,
        so that no run pays for the last one's writes."""
        target = self.path(file)
        restore = f"sh -c 'cp {os.path.join(self.masters, file)} {target} && sync {target}'"
        times = [[] for _ in argvs]
        for _ in range(rounds):
            with tempfile.NamedTemporaryFile(dir=self.work, prefix="hyperfine.",
                                             suffix=".json") as out:
                command = ["hyperfine", "--style", "none", "--runs",
                           str(max(1, runs // rounds)), "--warmup", str(warmup), "--prepare",
                           restore, "--export-json", out.name]
                if not shell:
                    command.append("-N")
                command += [" ".join(argv) for argv in argvs]
                self.run(command)
                with open(out.name) as f:
                    results = json.load(f)["results"]
            for collected, result in zip(times, results):
                collected.extend(result["times"])
        return [statistics.median(collected) for collected in times]

    def peak_rss(self, argv, file):
        """Median peak resident set size in bytes."""
        sizes = []
        for _ in range(self.rss_runs):
            self.restore(file)
            result = self.run(["/usr/bin/time", "-v"] + argv)
            match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
            sizes.append(int(match.group(1)) * 1024)
        return statistics.median(sizes)

    def usual_lists(self):
        rows = []
        for case in self.cases():
            name, file, words, floor_words = case
            self.check_peer_agrees(case)
            argvs = [[self.floor] + floor_words, self.program_argv(words), self.peer + words]
            row = {"name": name, "floor_op": floor_words[0]}
            row["ir"] = [self.instructions(argv, file) for argv in argvs]
            row["time"] = self.wall_times(argvs, file, self.runs)
            row["rss"] = [self.peak_rss(argv, file) for argv in argvs]
            rows.append(row)
            print(f"  {name}: done", file=sys.stderr)
        return rows

    # --- the large lists -----------------------------------------------------------------------

    def make_large_list(self, file, name_size):
        path = os.path.join(self.masters, file)
        pattern = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_"
        with open(path, "wb") as f:
            for i in range(1, 101):
                prefix = b"Spieler%03d-" % i
                body = (pattern * (name_size // len(pattern) + 1))[: name_size - len(prefix)]
                f.write(b"&n%d=%s%s&p%d=%d&d%d=01.02.2024\r\n" % (i, prefix, body, i,
                                                                    1000 - i * 7, i))
            f.write(b"&ok=1\r\n")
        return os.path.getsize(path)

    def large_lists(self):
        rows = []
        for file, name_size in (("l100.txt", MIB), ("l200.txt", 2 * MIB)):
            size = self.make_large_list(file, name_size)
            enter = self.program_argv(["hs_eintrag", f"/{file}", "Neu", "500"])
            copy = f"cp {file} copy.txt && sync copy.txt"
            floor = [self.floor, "read-replace", self.path(file)]
            times = self.wall_times([enter, [copy], floor], file, runs=9, warmup=1, shell=True)
            rows.append({
                "file": file, "size": size, "enter_time": times[0], "copy_time": times[1],
                "floor_time": times[2], "enter_rss": self.peak_rss(enter, file),
            })
            os.remove(self.path("copy.txt"))
            print(f"  {file}: done", file=sys.stderr)
        return rows


# --- the report ------------------------------------------------------------------------------


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def kib(size):
    return f"{size / 1024:,.0f} KiB"


def ratio(a, b):
    return f"{a / b:.2f}x"


def metric_table(rows, key, show):
    lines = [
        "| command | floor | swfhelper | swfhelper / floor | peer | peer / floor "
        "| peer / swfhelper |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for row in rows:
        floor, program, peer = row[key]
        lines.append(
            f"| {row['name']} (floor: {row['floor_op']}) | {show(floor)} | {show(program)} "
            f"| {ratio(program, floor)} | {show(peer)} | {ratio(peer, floor)} "
            f"| {ratio(peer, program)} |")
    return "\n".join(lines)


def large_table(large):
    out = ["Large lists (hs_eintrag /lNNN.txt Neu 500; copy = `cp FILE copy.txt && sync "
           "copy.txt`; floor = floor read-replace):", "",
           "| list | file size | hs_eintrag time | copy time | floor time "
           "| hs_eintrag / copy | hs_eintrag peak memory | memory / file size |",
           "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for row in large:
        out.append(
            f"| {row['file']} | {row['size'] / MIB:.1f} MiB | {ms(row['enter_time'])} "
            f"| {ms(row['copy_time'])} | {ms(row['floor_time'])} "
            f"| {ratio(row['enter_time'], row['copy_time'])} | {row['enter_rss'] / MIB:.1f} MiB "
            f"| {ratio(row['enter_rss'], row['size'])} |")
    small, big = large
    out += ["", f"Doubling the list ({big['size'] / small['size']:.2f}x the bytes) takes "
            f"{big['enter_time'] / small['enter_time']:.2f}x the time and "
            f"{big['enter_rss'] / small['enter_rss']:.2f}x the peak memory.", ""]
    return out


def verdict(ok):
    return "met" if ok else "NOT met"


def report(rows, large, program, loads):
    out = [f"Program: `{program}`; {os.cpu_count()} cores, load average (1 min) "
           f"{loads[0]:.2f} at the start of the run and {loads[1]:.2f} at its end.", ""]
    out += ["Instructions per run (callgrind, whole process):", "",
            metric_table(rows, "ir", lambda n: f"{n:,}"), ""]
    out += ["Median wall time:", "", metric_table(rows, "time", ms), ""]
    out += ["Peak memory (maximum resident set size):", "", metric_table(rows, "rss", kib), ""]
    if large:
        out += large_table(large)
    checks = []
    for row in rows:
        floor, program, peer = row["ir"]
        checks.append((f"{row['name']}: instructions within 1.5x the floor", program <= 1.5 * floor))
        floor, program, peer = row["time"]
        checks.append((f"{row['name']}: wall time within 1.2x the floor", program <= 1.2 * floor))
        checks.append((f"{row['name']}: at least 20x faster than the peer", peer >= 20 * program))
        checks.append((f"{row['name']}: peak memory at most 2 MiB", row["rss"][1] <= 2 * MIB))
    for row in large:
        checks.append((f"{row['file']}: time at most 3x the copy",
                       row["enter_time"] <= 3 * row["copy_time"]))
        checks.append((f"{row['file']}: peak memory at most 3x the file size",
                       row["enter_rss"] <= 3 * row["size"]))
    if len(large) == 2:
        small, big = large
        size_growth = big["size"] / small["size"]
        checks.append(("doubling the list at most doubles the time",
                       big["enter_time"] / small["enter_time"] <= size_growth))
        checks.append(("doubling the list at most doubles the peak memory",
                       big["enter_rss"] / small["enter_rss"] <= size_growth))
    out += ["Targets:", ""] + [f"- {text}: {verdict(ok)}" for text, ok in checks]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--peer-python", default="python3")
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--rss-runs", type=int, default=5)
    parser.add_argument("--no-large", action="store_true", help="skip the 100 and 200 MiB lists")
    parser.add_argument("--out", help="also write the report to this file")
    args = parser.parse_args()

    bench = Bench(args)
    start_load = os.getloadavg()[0]
    bench.make_lists()
    rows = bench.usual_lists()
    large = [] if args.no_large else bench.large_lists()
    text = report(rows, large, args.program, (start_load, os.getloadavg()[0]))
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    shutil.rmtree(bench.work)


if __name__ == "__main__":
    main()
