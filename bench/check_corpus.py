#!/usr/bin/env python3
"""How often `trovel --check` names the right code page, beside uchardet and
`enca -L ru` where they are installed, on a corpus of Russian text that the
model was not built from; and how fast it reads a large file.

    bench/check_corpus.py build/release/trovel            # print the tables
    bench/check_corpus.py build/release/trovel --write    # and put them in bench/RESULTS.md
    bench/check_corpus.py TROVEL --large 0                # no timing
    bench/check_corpus.py TROVEL --verdict-bench build/bench/bench/trovel_verdict_bench

The corpus is the Russian manual pages of Debian (manpages-ru,
manpages-ru-dev) and the Debian Developer's Reference in Russian
(developers-reference-ru), and for UTF-8 in other languages the manual
pages in French, German, Polish, Chinese and Japanese: `apt-get install
manpages-ru manpages-ru-dev developers-reference-ru manpages-fr
manpages-de manpages-pl manpages-zh manpages-ja uchardet enca`. The model's tables were made from
other packages (transcode/verdict/make_model_tables.py). Each paragraph is
a text; the characters that code page 866 or 1251 lacks (typographic
quotes and dashes, accented letters) are written as ASCII first, so that
each text exists in both code pages. From each text come the texts of the
categories below: each is written to a file of its own, every tool judges
every file, and a verdict is right as the category says.
"""

import argparse
import gzip
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unicodedata
from pathlib import Path

PACKAGES = ["manpages-ru", "manpages-ru-dev", "developers-reference-ru"]
# UTF-8 texts of other languages: Debian's manual pages in them.
OTHER_LANGUAGES = ["manpages-fr", "manpages-de", "manpages-pl", "manpages-zh",
                   "manpages-ja"]
SECTION = "## Which code page: `--check`"
ROOT = Path(__file__).resolve().parent.parent
LONG = 20  # Cyrillic letters

# The tool's table, by rows, as the manual states it (not taken from the
# tool, so that this is an independent check of it).
DOS2WIN_ROWS = [0xC, 0xD, 0xE, 0x8, 0x9, 0xA, 0xF, 0xB]
WIN2DOS_ROWS = [0xB, 0xC, 0xD, 0xF, 0x8, 0x9, 0xA, 0xE]


def table(rows, marked=None):
    out = bytes(range(0x80)) + bytes(
        (rows[(b >> 4) - 8] << 4) | (b & 0xF) for b in range(0x80, 0x100))
    out = bytearray(out)
    for k, v in (marked or {}).items():
        out[k] = v
    return bytes(out)


DOS2WIN = table(DOS2WIN_ROWS)
WIN2DOS = table(WIN2DOS_ROWS, {0xA8: 0xF8})

ASCII_FOR = {
    "«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "‘": "'", "’": "'",
    "—": "-", "–": "-", "‐": "-", "−": "-", "…": "...", "\u00a0": " ",
    "•": "*", "©": "(c)", "®": "(R)", "™": "(TM)", "×": "x", "≤": "<=",
    "≥": ">=", "→": "->", "←": "<-", "\u200b": "",
}


def package_files(package):
    try:
        listing = subprocess.run(["dpkg", "-L", package], check=True,
                                 capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        sys.exit(f"check_corpus.py: install the corpus first: apt-get install "
                 f"{' '.join(PACKAGES)}")
    return sorted(Path(p) for p in listing.splitlines() if Path(p).is_file())


def unzipped(path):
    data = path.read_bytes()
    return gzip.decompress(data) if path.suffix == ".gz" else data


def troff_paragraphs(source):
    """The paragraphs of a manual page's source, its markup taken out."""
    paragraphs, current = [], []
    for line in source.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith(".") or not line.strip():
            if current:
                paragraphs.append(" ".join(current))
                current = []
            words = line.split(None, 1)
            if len(words) == 2 and words[0] in (".SH", ".SS", ".B", ".I",
                                                ".BR", ".IR", ".RB", ".BI"):
                current.append(words[1].replace('"', ""))
            continue
        current.append(line)
    if current:
        paragraphs.append(" ".join(current))
    out = []
    for p in paragraphs:
        p = re.sub(r"\\f[BIRP]|\\f\(..|\\&|\\/|\\,|\\:", "", p)
        p = p.replace("\\-", "-").replace("\\e", "\\").replace("\\ ", " ")
        p = re.sub(r"\\\(..", "", p)
        out.append(p.strip())
    return out


def other_languages():
    """The paragraphs of the manual pages in other languages that hold a
    character above ASCII."""
    texts = []
    for package in OTHER_LANGUAGES:
        for path in package_files(package):
            if "/man/" in str(path) and path.suffix == ".gz":
                texts += troff_paragraphs(unzipped(path).decode("utf-8", "replace"))
    return [t.strip() for t in texts if not t.isascii() and "\ufffd" not in t]


def corpus():
    texts = []
    for package in PACKAGES:
        for path in package_files(package):
            name = str(path)
            if "/man/" in name and path.suffix == ".gz":
                texts += troff_paragraphs(unzipped(path).decode("utf-8", "replace"))
            elif name.endswith(".txt.gz") and "changelog" not in name:
                texts += re.split(r"\n\s*\n", unzipped(path).decode("utf-8", "replace"))
    return [t.strip() for t in texts if t.strip()]


def in_both_code_pages(text):
    out = []
    for ch in text:
        ch = ASCII_FOR.get(ch, ch)
        try:
            ch.encode("cp866")
            ch.encode("cp1251")
        except UnicodeEncodeError:
            ch = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode() or "?"
        out.append(ch)
    return "".join(out)


def cyrillic_letters(text):
    return sum(1 for ch in text if "а" <= ch.lower() <= "я" or ch in "ёЁ")


def short_pieces(text):
    """Pieces of a text with fewer than LONG letters: its first words."""
    words = text.split()
    pieces = []
    for n in (1, 2, 3, 5):
        piece = " ".join(words[:n])
        if 0 < cyrillic_letters(piece) < LONG and piece not in pieces:
            pieces.append(piece)
    return pieces


def categories(texts):
    """(name, how a verdict is right, [bytes]) for each category."""
    long_texts, short_texts, yo_texts, ascii_texts, any_cyrillic = [], [], [], [], []
    for text in texts:
        text = in_both_code_pages(text)
        letters = cyrillic_letters(text)
        if letters == 0:
            if text.isascii():
                ascii_texts.append(text)
            continue
        any_cyrillic.append(text)
        if letters >= LONG:
            long_texts.append(text)
            if "ё" in text.lower():
                yo_texts.append(text)
        short_texts += short_pieces(text)
    enc = lambda t, cp: t.encode(cp, "replace")
    sample = (ROOT / "examples" / "LETTER.TXT").read_bytes()
    return [
        ("866, 20 or more letters", {"866"}, [enc(t, "cp866") for t in long_texts]),
        ("1251, 20 or more letters", {"1251"}, [enc(t, "cp1251") for t in long_texts]),
        ("866 and 1251 in capitals, 20 or more letters", "own",
         [(enc(t.upper(), cp), own) for t in long_texts
          for cp, own in (("cp866", "866"), ("cp1251", "1251"))]),
        ("866 and 1251, fewer letters: not the wrong code page", "own or unsure",
         [(enc(t, cp), own) for t in short_texts
          for cp, own in (("cp866", "866"), ("cp1251", "1251"))]),
        ("KOI8-R and ISO-8859-5, 20 or more letters: neither 866 nor 1251",
         "neither", [enc(t, cp) for t in long_texts for cp in ("koi8_r", "iso8859_5")]),
        # A text in lower case without ya is 1251 byte for byte, and is
        # converted exactly as 1251: only the others count here.
        ("MacCyrillic, 20 or more letters, not byte for byte 1251: neither 866 nor 1251",
         "neither", [enc(t, "mac_cyrillic") for t in long_texts
                     if enc(t, "mac_cyrillic") != enc(t, "cp1251")]),
        ("with Yo as the tool writes it, both ways", "own",
         [(enc(t, "cp866").translate(DOS2WIN), "1251") for t in yo_texts] +
         [(enc(t, "cp1251").translate(WIN2DOS), "866") for t in yo_texts]),
        ("converted twice, either way: neither 866 nor 1251", "neither",
         [enc(t, "cp1251").translate(DOS2WIN) for t in any_cyrillic] +
         [enc(t, "cp866").translate(WIN2DOS) for t in any_cyrillic]),
        ("UTF-8", {"utf-8"}, [t.encode("utf-8") for t in any_cyrillic]),
        ("UTF-8 in French, German, Polish, Chinese and Japanese", {"utf-8"},
         [t.encode("utf-8") for t in other_languages()]),
        ("ASCII only", {"ascii"}, [t.encode("ascii") for t in ascii_texts]),
        ("the sample letter and its 1251 form", "own",
         [(sample, "866"), (sample.translate(DOS2WIN), "1251")]),
    ]


# --- the tools ---------------------------------------------------------


def verdict_of_name(name):
    name = name.strip().upper()
    if name in ("IBM866", "CP866", "866"):
        return "866"
    if name in ("WINDOWS-1251", "CP1251", "1251"):
        return "1251"
    if name in ("UTF-8", "UTF8"):
        return "utf-8"
    if name in ("ASCII", "US-ASCII", "ANSI_X3.4-1968"):
        return "ascii"
    return "unsure" if name in ("UNSURE", "", "???", "UNKNOWN") else "other:" + name


def run_tool(command, files):
    """The verdict of a tool that prints "FILE: NAME" for each file."""
    verdicts = {}
    for start in range(0, len(files), 2000):
        chunk = files[start:start + 2000]
        out = subprocess.run(command + chunk, capture_output=True).stdout
        for line in out.decode("latin-1").splitlines():
            name, _, result = line.rpartition(": ")
            verdicts[name] = verdict_of_name(result)
    return [verdicts.get(f, "unsure") for f in files]


PEERS = True
ONLY = []  # the categories to score (words of their names); all when empty


def tools(trovel):
    found = [("trovel --check", [trovel, "--check", "--"])]
    if not PEERS:
        return found
    if shutil.which("uchardet"):
        found.append(("uchardet", ["uchardet"]))
    if shutil.which("enca"):
        found.append(("enca -L ru", ["enca", "-L", "ru", "-i"]))
    return found


def is_right(rule, verdict, own):
    if rule == "own":
        return verdict == own
    if rule == "own or unsure":
        return verdict in (own, "unsure")
    if rule == "neither":
        return verdict not in ("866", "1251")
    return verdict in rule


def score(trovel, keep_wrong=None):
    texts = corpus()
    cats = categories(texts)
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, rule, items in cats:
            if ONLY and not any(word in name for word in ONLY):
                continue
            items = [i if isinstance(i, tuple) else (i, None) for i in items]
            files = []
            for n, (data, _) in enumerate(items):
                path = os.path.join(scratch, f"{len(rows)}-{n}")
                Path(path).write_bytes(data)
                files.append(path)
            shares = []
            for tool, command in tools(trovel):
                verdicts = run_tool(command, files)
                right = sum(is_right(rule, v, own) for v, (_, own) in zip(verdicts, items))
                shares.append((right, len(items)))
                if keep_wrong and tool.startswith("trovel"):
                    for f, v, (_, own) in zip(files, verdicts, items):
                        if not is_right(rule, v, own):
                            shutil.copy(f, os.path.join(keep_wrong, f"{os.path.basename(f)}.{v}"))
            rows.append((name, shares))
            for f in files:
                os.remove(f)
    return len(texts), rows


def percent(right, total):
    if total == 0:
        return "-"
    if right == total:
        return f"100% of {total}"
    share = math.floor(100000.0 * right / total) / 1000  # never rounded up
    return f"{share:.3f}% ({total - right} of {total} wrong)"


# --- speed -------------------------------------------------------------


def large_file(path, size, kind):
    """A file of `size` bytes of the corpus's paragraphs, over and over: in
    866, in 1251, or those of ASCII alone."""
    texts = corpus()
    if kind == "ASCII":
        seed = "\n\n".join(t for t in texts if t.isascii())[:1 << 22].encode("ascii")
    else:
        seed = "\n\n".join(in_both_code_pages(t) for t in texts[:4000]).encode(
            "cp866" if kind == "866" else "cp1251")
    with open(path, "wb") as out:
        written = 0
        while written < size:
            piece = seed[: size - written]
            out.write(piece)
            written += len(piece)


def median_seconds(command, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        subprocess.run(command, check=False, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def speed(trovel, size, rounds):
    """--check and cat on a file of each kind, one at a time in /dev/shm."""
    directory = "/dev/shm" if os.path.isdir("/dev/shm") else None
    rows = []
    for kind in ("866", "1251", "ASCII"):
        with tempfile.TemporaryDirectory(dir=directory) as scratch:
            path = os.path.join(scratch, "large.txt")
            large_file(path, size, kind)
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # into the cache
            verdict = subprocess.run([trovel, "--check", path], capture_output=True,
                                     text=True).stdout.rpartition(": ")[2].strip()
            check = median_seconds([trovel, "--check", path], rounds)
            cat = median_seconds(["cat", path], rounds)
            rows.append((kind, verdict, check, cat))
    return rows


def verdict_in_memory(bench):
    """The figures of bench/verdict_bench.cpp: (name, GB/s)."""
    out = subprocess.run([bench, "--benchmark_format=json",
                          "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows.append((b["run_name"], b["bytes_per_second"] / 1e9))
    return rows


def markdown(trovel, count, rows, speeds, size, in_memory):
    names = [n for n, _ in tools(trovel)]
    out = [SECTION, "",
           f"Written by `bench/check_corpus.py` on {time.strftime('%Y-%m-%d', time.gmtime())}"
           f" at commit {git_commit()}. Corpus: the paragraphs of Debian's "
           f"{', '.join(PACKAGES)} ({count} texts), which the model's tables "
           "(from fortunes-ru, debian-faq-ru and maint-guide-ru) never saw, and "
           f"for UTF-8 in other languages those of {', '.join(OTHER_LANGUAGES)}. "
           "Each tool's share of right verdicts:", "",
           "| category | " + " | ".join(names) + " |",
           "|---|" + "--:|" * len(names)]
    for name, shares in rows:
        out.append(f"| {name} | " + " | ".join(percent(r, t) for r, t in shares) + " |")
    out += ["", "`--check` reads every byte: the model judges the first 64 KiB and "
            "each window of 512 bytes after them that the quick look does not find "
            "like the text's code page (transcode/verdict/verdict.h)."]
    if in_memory:
        out += ["", "The verdict in memory (bench/verdict_bench.cpp: a text of 16 MiB "
                "judged from its first byte in blocks of 32768 bytes; medians of 5):", "",
                "| case | GB/s |", "|---|--:|"]
        out += [f"| {n} | {g:.2f} |" for n, g in in_memory]
    if speeds:
        out += ["", f"`--check` on one file of {size} bytes of the corpus's text in "
                "/dev/shm, beside cat, medians of the wall time:", "",
                "| text | verdict | trovel --check | GB/s | cat | GB/s |",
                "|---|---|--:|--:|--:|--:|"]
        out += [f"| {k} | {v} | {c:.3f} s | {size / c / 1e9:.2f} | {t:.3f} s | "
                f"{size / t / 1e9:.2f} |" for k, v, c, t in speeds]
    return "\n".join(out) + "\n"


def git_commit():
    try:
        return subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                              capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def write_section(text):
    """Puts `text` in place of this script's section of bench/RESULTS.md,
    keeping the sections before and after it (bench/count.sh's is last)."""
    results = ROOT / "bench" / "RESULTS.md"
    old = results.read_text() if results.exists() else ""
    before, found, after = old.partition(SECTION)
    rest = ""
    if found:
        heading = after.find("\n## ")
        rest = after[heading + 1:] if heading >= 0 else ""
    keep = before.rstrip("\n")
    results.write_text((keep + "\n\n" if keep else "") + text.rstrip("\n") +
                       "\n" + ("\n" + rest if rest else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("trovel")
    parser.add_argument("--large", type=int, default=1 << 30,
                        help="bytes of the file to time (0: none)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keep-wrong", metavar="DIR",
                        help="copy the texts trovel misjudged into DIR")
    parser.add_argument("--write", action="store_true",
                        help="put the figures in bench/RESULTS.md")
    parser.add_argument("--only", action="append", metavar="WORD",
                        help="score only the categories whose name holds WORD")
    parser.add_argument("--alone", action="store_true",
                        help="run trovel alone, without uchardet and enca")
    parser.add_argument("--verdict-bench", metavar="PATH",
                        help="bench/verdict_bench.cpp built (trovel_verdict_bench), "
                             "for the verdict's speed in memory")
    args = parser.parse_args()
    global PEERS, ONLY
    PEERS = not args.alone
    ONLY = args.only or []
    trovel = os.path.abspath(args.trovel)
    count, rows = score(trovel, args.keep_wrong)
    speeds = speed(trovel, args.large, args.rounds) if args.large else []
    in_memory = verdict_in_memory(args.verdict_bench) if args.verdict_bench else []
    text = markdown(trovel, count, rows, speeds, args.large, in_memory)
    print(text)
    if args.write:
        write_section(text)


if __name__ == "__main__":
    main()
