#!/usr/bin/env bash
# The speed of `trovel --in-place` against the classic form, with hyperfine,
# side by side in one call each: one 256 MiB file in tmpfs (in place against
# one classic run to a new file), and 1000 files of 4 KiB in tmpfs and on
# the disk's file system (one in-place call against 1000 classic runs).
# Every file is the sample letter in code page 866 over and over, so that
# the verdict converts it; each run starts from fresh copies (hyperfine's
# --prepare, not timed). Writes the section "In-place runs" of
# bench/RESULTS.md (at its end the first time), keeping the others.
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

# <dir>: 1000 files of 4 KiB in <dir>/orig.
many() {
  mkdir -p "$1/orig"
  letters "$1/one" 4096
  for i in $(seq -w 1 1000); do cp "$1/one" "$1/orig/f$i.txt"; done
}

letters "$memory/large.orig" $((256 * 1024 * 1024))
many "$memory"
many "$disk"

rounds=10
hyperfine --style basic --warmup 2 --runs "$rounds" \
  --export-json "$memory/large.json" \
  --prepare "cp $memory/large.orig $memory/large.txt; rm -f $memory/out.txt" \
  -n check "$trovel --check $memory/large.txt" \
  -n classic "$trovel $memory/large.txt $memory/out.txt" \
  -n in-place "$trovel --in-place $memory/large.txt"
for where in memory disk; do
  dir=${!where}
  hyperfine --style basic --warmup 1 --runs "$rounds" \
    --export-json "$dir/many.json" \
    --prepare "rm -rf $dir/run && cp -r $dir/orig $dir/run" \
    -n classic "cd $dir/run && for f in *.txt; do $trovel \$f \$f.out >/dev/null; done" \
    -n in-place "cd $dir/run && $trovel --in-place *.txt >/dev/null"
done
# The last run of each call was in place: its files must be what the
# classic form makes of them.
"$trovel" "$memory/large.orig" "$memory/expected.txt" >/dev/null
cmp "$memory/large.txt" "$memory/expected.txt"
for dir in "$memory" "$disk"; do
  "$trovel" "$dir/orig/f0001.txt" "$dir/expected.txt" >/dev/null
  cmp "$dir/run/f0001.txt" "$dir/expected.txt"
done

python3 - "$memory/large.json" "$memory/many.json" "$disk/many.json" \
  "$disk_type" "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
  >"$memory/section.md" <<'EOF'
import datetime, json, statistics, sys

def medians(path):
    results = json.load(open(path))["results"]
    return {r["command"]: statistics.median(r["times"]) for r in results}

large, many_memory, many_disk = (medians(p) for p in sys.argv[1:4])
disk_type, commit = sys.argv[4], sys.argv[5]
date = datetime.date.today().isoformat()
print("## In-place runs")
print()
print(f"Written by `bench/in_place.sh` on {date} at commit {commit}, "
      "medians of 10 runs (hyperfine), each from fresh copies of the files;")
print("the files are the sample letter in code page 866 over and over.")
print()
print("| case | classic | in place | ratio |")
print("|---|--:|--:|---|")
def row(name, times, ratio_text):
    c, i = times["classic"], times["in-place"]
    print(f"| {name} | {c * 1000:.1f} ms | {i * 1000:.1f} ms | {ratio_text(c, i)} |")
row("one 256 MiB file, tmpfs (classic: to a new file)", large,
    lambda c, i: f"in place {i / c:.2f}x the classic time")
def faster(c, i):
    return (f"in place {c / i:.1f}x faster" if c >= i
            else f"in place {i / c:.1f}x slower")
row("1000 files of 4 KiB, tmpfs (1000 classic runs, one in-place call)",
    many_memory, faster)
row(f"1000 files of 4 KiB, {disk_type} on the disk (the same)", many_disk,
    faster)
print()
print(f"`trovel --check` on the 256 MiB file took {large['check'] * 1000:.1f} ms "
      "in the same call: the verdict reads every byte of a file, and an "
      "in-place run takes about that and the classic run together, since it "
      "judges the whole file as --check does.")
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
