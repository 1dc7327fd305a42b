#!/usr/bin/env bash
# The speed of `trovel --in-place` against the classic form, with hyperfine,
# side by side in one call each:
# - one 256 MiB file of code page 866 in tmpfs, converted in place, beside
#   one classic run to a new file and one over an existing output of the
#   same size (which, like the rename in place, frees the replaced file's
#   pages); for two texts: the sample letter over and over (mostly box
#   drawing), and Russian prose (the paragraphs of bench/check_corpus.py's
#   corpus, where its packages are installed);
# - 1000 files of 4 KiB, the sample letter, in tmpfs and on the disk's file
#   system: one in-place call against 1000 classic runs.
# Each run starts from fresh copies (hyperfine's --prepare, not timed).
# Writes the section "In-place runs" of bench/RESULTS.md (at its end the
# first time), keeping the others.
#
#   bench/in_place.sh            # the release build's trovel (built if needed)
#   bench/in_place.sh TROVEL     # another binary
#
# Neither the tests nor CI run this: its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null ||
    { echo "bench/in_place.sh: install first: apt-get install $tool" >&2; exit 1; }
done
if [ $# -ge 1 ]; then
  trovel=$(realpath "$1")
else
  cmake --preset release >/dev/null
  cmake --build build/release --target trovel >/dev/null
  trovel=$source_dir/build/release/trovel
fi

memory=$(mktemp -d /dev/shm/trovel-in-place.XXXXXX)
disk=$(mktemp -d "$source_dir/build/in-place-bench.XXXXXX")
trap 'rm -rf "$memory" "$disk"' EXIT
disk_type=$(df --output=fstype "$disk" | tail -1)

# <file> <bytes>: the letter over and over.
letters() {
  python3 -c '
import sys
letter = open(sys.argv[1], "rb").read()
size = int(sys.argv[3])
with open(sys.argv[2], "wb") as out:
    out.write((letter * (size // len(letter) + 1))[:size])
' "$source_dir/examples/LETTER.TXT" "$1" "$2"
}

# <file> <bytes>: the corpus's paragraphs in 866; fails without the corpus.
prose() {
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import check_corpus
check_corpus.large_file(sys.argv[2], int(sys.argv[3]), "866")
' "$source_dir/bench" "$1" "$2" 2>/dev/null
}

# <dir>: 1000 files of 4 KiB in <dir>/orig.
many() {
  mkdir -p "$1/orig"
  letters "$1/one" 4096
  for i in $(seq -w 1 1000); do cp "$1/one" "$1/orig/f$i.txt"; done
}

large=$((256 * 1024 * 1024))
letters "$memory/letter.orig" "$large"
texts=(letter)
if prose "$memory/prose.orig" "$large"; then
  texts+=(prose)
else
  echo "bench/in_place.sh: no corpus for the prose row (see bench/check_corpus.py)" >&2
fi
many "$memory"
many "$disk"

rounds=10
for text in "${texts[@]}"; do
  orig=$memory/$text.orig
  hyperfine --style basic --warmup 2 --runs "$rounds" \
    --export-json "$memory/$text.json" \
    --prepare "cp $orig $memory/large.txt; rm -f $memory/out.txt" \
    -n check "$trovel --check $memory/large.txt" \
    -n classic "$trovel $memory/large.txt $memory/out.txt" \
    -n in-place "$trovel --in-place $memory/large.txt"
  # The last run was in place: its file must be what the classic form makes.
  "$trovel" "$orig" "$memory/expected.txt" >/dev/null
  cmp "$memory/large.txt" "$memory/expected.txt"
  hyperfine --style basic --warmup 2 --runs "$rounds" \
    --export-json "$memory/$text-over.json" \
    --prepare "cp $orig $memory/large.txt; cp $orig $memory/out.txt" \
    -n classic "$trovel $memory/large.txt $memory/out.txt"
done
for where in memory disk; do
  dir=${!where}
  hyperfine --style basic --warmup 1 --runs "$rounds" \
    --export-json "$dir/many.json" \
    --prepare "rm -rf $dir/run && cp -r $dir/orig $dir/run" \
    -n classic "cd $dir/run && for f in *.txt; do $trovel \$f \$f.out >/dev/null; done" \
    -n in-place "cd $dir/run && $trovel --in-place *.txt >/dev/null"
  # The last run was in place: its files must be what the classic form makes.
  "$trovel" "$dir/orig/f0001.txt" "$dir/expected.txt" >/dev/null
  cmp "$dir/run/f0001.txt" "$dir/expected.txt"
done

python3 - "$memory" "$disk" "$disk_type" \
  "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" "${texts[@]}" \
  >"$memory/section.md" <<'EOF'
import datetime, json, statistics, sys

def medians(path):
    results = json.load(open(path))["results"]
    return {r["command"]: statistics.median(r["times"]) for r in results}

def ms(seconds):
    return f"{seconds * 1000:.1f} ms"

memory, disk, disk_type, commit = sys.argv[1:5]
texts = sys.argv[5:]
names = {"letter": "the sample letter over and over (mostly box drawing)",
         "prose": "Russian prose (bench/check_corpus.py's corpus)"}
date = datetime.date.today().isoformat()
print("## In-place runs")
print()
print(f"Written by `bench/in_place.sh` on {date} at commit {commit}, "
      "medians of 10 runs (hyperfine), each from fresh copies of the files.")
print()
print("One file of 256 MiB in code page 866, in tmpfs. The classic form "
      "writes to a new file, or over an existing output of the same size, "
      "whose pages it frees as the rename in place frees the replaced "
      "file's:")
print()
print("| text | --check | classic, to a new file | classic, over a file "
      "| in place | in place / new file | in place / over a file |")
print("|---|--:|--:|--:|--:|--:|--:|")
for text in texts:
    t = medians(f"{memory}/{text}.json")
    over = medians(f"{memory}/{text}-over.json")["classic"]
    print(f"| {names[text]} | {ms(t['check'])} | {ms(t['classic'])} "
          f"| {ms(over)} | {ms(t['in-place'])} "
          f"| {t['in-place'] / t['classic']:.2f}x | {t['in-place'] / over:.2f}x |")
print()
print("An in-place run judges each block it converts, as --check does: "
      "the verdict's quick look passes the windows of either text, and the "
      "model judges the first 64 KiB (transcode/verdict/verdict.h).")
print()
print("1000 files of 4 KiB (the sample letter): one in-place call against "
      "1000 classic runs.")
print()
print("| file system | 1000 classic runs | one in-place call | ratio |")
print("|---|--:|--:|---|")
for name, where in (("tmpfs", memory), (f"{disk_type} on the disk", disk)):
    t = medians(f"{where}/many.json")
    c, i = t["classic"], t["in-place"]
    ratio = (f"in place {c / i:.1f}x faster" if c >= i
             else f"in place {i / c:.1f}x slower")
    print(f"| {name} | {ms(c)} | {ms(i)} | {ratio} |")
print()
print(f"On {disk_type} each file's copy and its directory are flushed to the "
      "disk (fsync) before and after the rename, which the classic runs do not "
      "do: those flushes take most of the in-place time there.")
EOF

results=bench/RESULTS.md
python3 - "$results" "$memory/section.md" <<'EOF'
import sys
results, section = sys.argv[1], open(sys.argv[2]).read()
text = open(results).read()
start = text.find("\n## In-place runs\n")
if start < 0:
    text = text.rstrip("\n") + "\n\n" + section
else:
    end = text.find("\n## ", start + 1)
    rest = "" if end < 0 else text[end:]
    text = text[:start + 1] + section + rest
open(results, "w").write(text)
EOF
cat "$memory/section.md"
