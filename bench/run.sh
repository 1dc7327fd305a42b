#!/usr/bin/env bash
# The benchmarks, in one command: installs what is missing (Debian's
# packages), builds the tool and its benchmarks (the `bench` preset) and
# the tool without its vector kernels (the portable kernel, as on a
# processor without them), runs every converter on one block against
# memcpy, then the whole-process comparison of both builds with dd, cat,
# tr, iconv, uconv and recode, and writes all the figures with the machine
# they came from to bench/RESULTS.md (keeping the section that
# bench/in_place.sh writes there).
#
#   bench/run.sh              # 64 KiB and 1 GiB inputs, 3 rounds: 20 min
#   bench/run.sh --quick      # 64 KiB and 128 MiB, 2 rounds: 2 minutes
#   bench/run.sh --large 268435456   # 64 KiB and 256 MiB, 3 rounds
#
# Neither the tests nor CI run this: its figures depend on the machine.
# The verdict of --check has a script of its own, bench/check_corpus.py,
# whose section of bench/RESULTS.md this one keeps.
set -euo pipefail
cd "$(dirname "$0")/.."

large=$((1024 * 1024 * 1024))
rounds=3
repetitions=10
case "${1:-}" in
  --quick)
    large=$((128 * 1024 * 1024))
    rounds=2
    repetitions=3
    ;;
  --large) large="$2" ;;
esac

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v python3 >/dev/null || missing+=(python3)
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v uconv >/dev/null || missing+=(icu-devtools)
command -v recode >/dev/null || missing+=(recode)
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "bench/run.sh: install first: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
    "${missing[@]}"
fi

cmake --preset bench >/dev/null
cmake --build build/bench
cmake --preset bench -B build/bench-portable -DTROVEL_VECTOR_KERNELS=OFF \
  >/dev/null
cmake --build build/bench-portable --target trovel

bin=build/bench
"$bin/bench/trovel_kernels_bench" \
  --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$bin/kernels.json" --benchmark_out_format=json

{
  echo "# Benchmark results"
  echo
  echo "Written by \`bench/run.sh${*:+ $*}\`" \
    "on $(date -u +%Y-%m-%d) at commit" \
    "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)."
  echo "Times are medians of whole processes (hyperfine), each output removed"
  echo "before each run. Each tool is timed in one hyperfine call with dd"
  echo "bs=32k, trovel and trovel-portable (built with TROVEL_VECTOR_KERNELS=OFF:"
  echo "the portable kernel, as on a processor without vector kernels), in"
  echo "every round; \"x dd bs=32k\", \"x trovel\" and \"x portable\" are medians"
  echo "of the ratios of medians within those calls. Peak RSS is"
  echo "/usr/bin/time -v's maximum resident set size. The input is letters and"
  echo "ASCII only, which tr, iconv, uconv and recode all map as trovel does,"
  echo "so their output must be trovel's to the byte (\"as expected\")."
  echo
  echo "Tools: $(hyperfine --version), $(iconv --version | head -1)," \
    "$(uconv --version | head -1), $(recode --version | head -1)," \
    "$(tr --version | head -1), $(g++ --version | head -1)."
  echo
} >"$bin/RESULTS.md"
python3 bench/compare.py "$bin/trovel" "$bin/bench/trovel_bench_text" \
  --portable build/bench-portable/trovel --large "$large" --rounds "$rounds" --kernels "$bin/kernels.json" \
  --markdown "$bin/comparison.md"
cat "$bin/comparison.md" >>"$bin/RESULTS.md"
# The sections that scripts of their own write there stay, each as it
# was: bench/check_corpus.py's (the verdict of --check), bench/in_place.sh's
# and bench/count.sh's.
for title in 'Which code page' 'In-place runs' 'Instructions a byte of whole runs'; do
  if grep -q "^## $title" bench/RESULTS.md; then
    { echo; awk -v title="## $title" 'index($0, title) == 1 { on = 1; print; next }
        on && /^## / { exit } on' bench/RESULTS.md; } >>"$bin/RESULTS.md"
  fi
done
cp "$bin/RESULTS.md" bench/RESULTS.md
echo "bench/run.sh: the figures are in bench/RESULTS.md"
