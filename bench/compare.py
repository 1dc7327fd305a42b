#!/usr/bin/env python3
"""Whole-process comparison of trovel with the tools people use instead.

Generates a code page 866 text of letters and ASCII (which every tool here
maps the same way) and its code page 1251 form, then times, side by side in
several rounds, trovel, dd bs=32k (the same reads and writes without a
conversion: the floor of the design), cat, tr with the same byte map,
iconv, uconv and recode, in both directions, with hyperfine. Each tool runs
in one hyperfine call with dd and trovel, so that its ratios to them come
from runs close in time on a machine whose speed drifts. With --portable,
a trovel built without its vector kernels (the portable kernel, as on a
processor without them) runs in every one of those calls too. The peak
resident memory of each comes from /usr/bin/time -v. Every output is checked: tr,
iconv, uconv and recode must give exactly trovel's bytes, dd and cat the
input's.

Usage: compare.py TROVEL TEXT_TOOL [--portable TROVEL] [--large BYTES]
                  [--rounds N] [--kernels JSON] [--markdown FILE]

--kernels adds the kernel benchmark's figures (its JSON output, with
repetitions) to the report, each against memcpy of the same block.
"""

import argparse
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

SMALL = 64 * 1024
LARGE = 1024 * 1024 * 1024

# The result row (high four bits) of each row 0x8 to 0xF, and the one byte
# outside the rows: the row table of the two code pages, written out here
# rather than taken from trovel, so that tr is an independent check.
DOS2WIN_ROWS = [0xC, 0xD, 0xE, 0x8, 0x9, 0xA, 0xF, 0xB]
WIN2DOS_ROWS = [0xB, 0xC, 0xD, 0xF, 0x8, 0x9, 0xA, 0xE]
WIN2DOS_MARKED = {0xA8: 0xF8}


def tr_sets(rows, marked):
    """The two sets of tr for the byte map: every byte from 0x80, in octal."""
    targets = []
    for byte in range(0x80, 0x100):
        mapped = marked.get(byte, rows[(byte >> 4) - 8] << 4 | byte & 0x0F)
        targets.append("\\%03o" % mapped)
    return "\\200-\\377", "".join(targets)


# trovel built without its vector kernels, as on a processor without them.
PORTABLE = "trovel-portable"


def peers(trovel, portable, direction, source, work):
    """The compared commands: name, argv, the file each writes, and the file
    that hyperfine must send its standard output to (cat), if any."""
    forward = direction == "Dos2Win"
    rows, marked = (DOS2WIN_ROWS, {}) if forward else (WIN2DOS_ROWS,
                                                       WIN2DOS_MARKED)
    from_cp, to_cp = ("866", "1251") if forward else ("1251", "866")
    set1, set2 = tr_sets(rows, marked)

    def target(name):
        return os.path.join(work, "out." + name)

    def through_sh(name, *words):  # tr and recode read standard input
        script = "exec %s < %s > %s" % (shlex.join(words), shlex.quote(source),
                                        shlex.quote(target(name)))
        return ["sh", "-c", script]

    def converter(binary, name):
        return [binary, source, target(name)] + ([] if forward else ["/BACK"])

    commands = [("trovel", converter(trovel, "trovel"))]
    if portable:
        commands.append((PORTABLE, converter(portable, PORTABLE)))
    commands += [
        ("dd bs=32k", ["dd", "if=" + source, "of=" + target("dd"), "bs=32k",
                       "status=none"]),
        ("cat", ["cat", source]),
        ("tr", through_sh("tr", "tr", set1, set2)),
        ("iconv", ["iconv", "-f", "CP" + from_cp, "-t", "CP" + to_cp, "-o",
                   target("iconv"), source]),
        ("uconv", ["uconv", "-f", "cp" + from_cp, "-t", "cp" + to_cp, "-o",
                   target("uconv"), source]),
        # The slashes ask for no surface on either side: recode otherwise
        # turns line endings of code page 1251 text into CR LF, or back.
        ("recode", through_sh("recode", "recode",
                              "CP%s/..CP%s/" % (from_cp, to_cp))),
    ]
    found = {}
    for name, argv in commands:
        short = name.split()[0]
        found[name] = {"name": name, "argv": argv, "target": target(short),
                       "stdout": target(short) if name == "cat" else None}
    return found


def run(argv, stdout=subprocess.DEVNULL):
    subprocess.run(argv, check=True, stdout=stdout)


def hyperfine_times(members, runs, warmup, json_path):
    """Wall times of each command, in turn, every output removed before each
    run: a list of times for each member."""
    command = ["hyperfine", "--style", "none", "-N", "--runs", str(runs),
               "--warmup", str(warmup), "--prepare",
               shlex.join(["rm", "-f"] + [m["target"] for m in members]),
               "--export-json", json_path]
    for member in members:
        if member["stdout"]:
            command += ["--output", member["stdout"]]
    command += [shlex.join(member["argv"]) for member in members]
    run(command)
    with open(json_path) as results:
        return [result["times"] for result in json.load(results)["results"]]


def peak_memory_kib(command, tries):
    """Median of the peak resident memory of `tries` runs, in KiB; the last
    run leaves its output in place."""
    peaks = []
    for _ in range(tries):
        if os.path.exists(command["target"]):
            os.remove(command["target"])
        with open(command["stdout"] or os.devnull, "wb") as sink:
            done = subprocess.run(["/usr/bin/time", "-v"] + command["argv"],
                                  stdout=sink, stderr=subprocess.PIPE,
                                  check=True)
        found = re.search(rb"Maximum resident set size \(kbytes\): (\d+)",
                          done.stderr)
        peaks.append(int(found.group(1)))
    return statistics.median(peaks)


SLOW = ("iconv", "uconv", "recode")


def runs_for(name, size, first_round):
    """(runs, warm-up runs) of an invocation: fewer for the slow."""
    if size <= SMALL:
        return 20, 3
    warmup = 1 if first_round and name not in SLOW else 0
    return (1 if name in SLOW else 3), warmup


def measure(trovel, portable, direction, size, source, work, rounds):
    """Each other tool is timed in one hyperfine call together with dd and
    trovel (and the portable trovel), so that its ratios come from runs
    next to each other; these also get a call of their own."""
    commands = peers(trovel, portable, direction, source, work)
    dd, mine = commands["dd bs=32k"], commands["trovel"]
    always = [dd, mine] + ([commands[PORTABLE]] if portable else [])
    others = [None] + [c for c in commands.values() if c not in always]
    times = {name: [] for name in commands}
    vs_dd = {name: [] for name in commands}
    vs_trovel = {name: [] for name in commands}
    vs_portable = {name: [] for name in commands}
    for number in range(rounds):
        # A different order in each round, so a drift of the machine's
        # speed does not always fall on the same tool.
        shift = number % len(others)
        for other in others[shift:] + others[:shift]:
            members = always + ([other] if other else [])
            runs, warmup = runs_for(members[-1]["name"], size, number == 0)
            got = hyperfine_times(members, runs, warmup,
                                  os.path.join(work, "times.json"))
            medians = [statistics.median(t) for t in got]
            for member, member_times, median in zip(members, got, medians):
                times[member["name"]] += member_times
                vs_dd[member["name"]].append(median / medians[0])
                vs_trovel[member["name"]].append(median / medians[1])
                if portable:
                    vs_portable[member["name"]].append(median / medians[2])
    run(mine["argv"])  # trovel's output, which the other tools must match
    expected = os.path.join(work, "expected")
    os.replace(mine["target"], expected)
    rows = []
    for name, command in commands.items():
        memory = peak_memory_kib(command, 3 if size <= SMALL else 1)
        reference = source if command in (dd, commands["cat"]) else expected
        rows.append({
            "name": name,
            "median": statistics.median(times[name]),
            "vs_dd": statistics.median(vs_dd[name]),
            "vs_trovel": statistics.median(vs_trovel[name]),
            "vs_portable": (statistics.median(vs_portable[name])
                            if portable else None),
            "memory": memory,
            "same": filecmp_equal(command["target"], reference),
            "runs": len(times[name]),
            "min": min(times[name]),
            "max": max(times[name]),
        })
        os.remove(command["target"])
    os.remove(expected)
    return rows


def filecmp_equal(first, second):
    return subprocess.run(["cmp", "-s", first, second]).returncode == 0


def human_size(size):
    for unit, scale in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= scale and size % scale == 0:
            return "%d %s" % (size // scale, unit)
    return "%d bytes" % size


def seconds(value):
    return "%.1f ms" % (value * 1e3) if value < 1 else "%.3f s" % value


def table(direction, size, rows):
    portable = rows[0]["vs_portable"] is not None
    lines = [
        "%s, %s (%s):" % (direction, human_size(size),
                          "866 to 1251" if direction == "Dos2Win"
                          else "1251 to 866"),
        "",
        "| command | median wall | x dd bs=32k | x trovel | " +
        ("x portable | " if portable else "") +
        "peak RSS | output | runs | min to max |",
        "|---|--:|--:|--:|" + ("--:|" if portable else "") + "--:|---|--:|--:|",
    ]
    for row in rows:
        lines.append("| %s | %s | %.2f | %.2f | %s%d KiB | %s | %d | %s |" % (
            row["name"], seconds(row["median"]), row["vs_dd"],
            row["vs_trovel"],
            "%.2f | " % row["vs_portable"] if portable else "", row["memory"],
            "as expected" if row["same"] else "DIFFERS", row["runs"],
            "%s to %s" % (seconds(row["min"]), seconds(row["max"]))))
    return "\n".join(lines) + "\n"


def kernels_table(json_path):
    """Median bytes per second of each kernel case, against memcpy."""
    with open(json_path) as results:
        found = json.load(results)
    speed = {}
    for case in found["benchmarks"]:
        if case.get("aggregate_name") == "median" and "bytes_per_second" in case:
            speed[case["run_name"]] = case["bytes_per_second"]
    lines = [
        "Converters on one 32768-byte block in cache (median of the "
        "repetitions; compiled: %s; chosen here: %s):" % (
            found["context"].get("compiled kernels", "?"),
            found["context"].get("chosen kernel", "?")),
        "",
        "| case | GB/s | x memcpy |",
        "|---|--:|--:|",
    ]
    for name, value in speed.items():
        copy = speed.get("memcpy/" + name.rsplit("/", 1)[-1])
        lines.append("| %s | %.1f | %s |" % (
            name, value / 1e9, "%.2f" % (value / copy) if copy else "-"))
    return "\n".join(lines) + "\n"


def scratch_parent():
    """A tmpfs when there is one, so that the disk does not set the pace."""
    if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
        return "/dev/shm"
    return tempfile.gettempdir()


def fitting_size(parent, wanted):
    """The large size, halved until its files fit: 4 at once, and 10% spare."""
    free = shutil.disk_usage(parent).free
    size = wanted
    while size > SMALL * 16 and 4.4 * size > free:
        size //= 2
    return size


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, %s %s" % (model, os.cpu_count() or 0,
                                    platform.system(), platform.release())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("trovel")
    parser.add_argument("text_tool")
    parser.add_argument("--portable")
    parser.add_argument("--large", type=int, default=LARGE)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--kernels")
    parser.add_argument("--markdown")
    args = parser.parse_args()
    trovel = os.path.abspath(args.trovel)
    portable = os.path.abspath(args.portable) if args.portable else None
    os.environ["LC_ALL"] = "C"

    parent = scratch_parent()
    large = fitting_size(parent, args.large)
    report = ["Machine: %s. Files in %s; %d rounds.\n" % (machine(), parent,
                                                           args.rounds)]
    if args.kernels:
        report.append(kernels_table(args.kernels))
    print("\n".join(report), flush=True)
    with tempfile.TemporaryDirectory(prefix="trovel-bench-",
                                     dir=parent) as work:
        for size in (SMALL, large):
            dos = os.path.join(work, "text.866")
            win = os.path.join(work, "text.1251")
            run([args.text_tool, str(size), dos])
            with open(win, "wb") as out:
                run(["iconv", "-f", "CP866", "-t", "CP1251", dos], stdout=out)
            for direction, source in (("Dos2Win", dos), ("Win2Dos", win)):
                rows = measure(trovel, portable, direction, size, source,
                               work, args.rounds)
                text = table(direction, size, rows)
                print(text, flush=True)
                report.append(text)
            os.remove(dos)
            os.remove(win)
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write("\n".join(report))
    if any("DIFFERS" in text for text in report):
        sys.exit("some output differs from what it should be")


if __name__ == "__main__":
    main()
