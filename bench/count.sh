#!/usr/bin/env bash
# Instructions per byte of whole runs, against each architecture's own
# Debian tr with the same map: the gate of TROVEL's speed, since a count
# does not move with the load of the machine as a time does.
#
#   bench/count.sh                    # every target
#   bench/count.sh x86-64 armel       # some of them
#
# Targets: x86-64 (this machine, counted by callgrind), i386, armhf, armel,
# s390x and ppc64el (cross builds, counted under qemu-user, one
# instruction a translation block, every block's execution logged). Each
# target is built twice, with its vector kernels and without them
# (TROVEL_VECTOR_KERNELS=OFF), and both run on the same processor: qemu's
# `max` (i386, armhf, armel, s390x: the vector unit present) or POWER9
# (ppc64el). A figure is the count of a 3 MiB run less that of a 1 MiB
# run, over 2 MiB, so the start of a process cancels out. The text is
# bench/make_text.cpp's (code page 866 letters and ASCII), and iconv's
# 1251 form of it for /BACK; every output is compared with tr's.
#
# tr is taken from the coreutils package of each architecture (apt-get
# download, after dpkg --add-architecture), unpacked in the build
# directory; the host's own packages are left as they are. Writes the
# table to build/count/counts.md and, when every target was counted, in
# place of the last one at the end of bench/RESULTS.md (bench/run.sh keeps
# it there).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(x86-64 i386 armhf armel s390x ppc64el)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

work=build/count
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=${COUNT_JOBS:-4}

# What each target is: Debian architecture, toolchain file, qemu, its CPU.
declare -A arch=([x86-64]=amd64 [i386]=i386 [armhf]=armhf [armel]=armel
  [s390x]=s390x [ppc64el]=ppc64el)
declare -A toolchain=([i386]=i686-linux-gnu [armhf]=arm-linux-gnueabihf
  [armel]=arm-linux-gnueabi [s390x]=s390x-linux-gnu
  [ppc64el]=powerpc64le-linux-gnu)
declare -A qemu=([i386]=qemu-i386 [armhf]=qemu-arm [armel]=qemu-arm
  [s390x]=qemu-s390x [ppc64el]=qemu-ppc64le)
declare -A cpu=([i386]=max [armhf]=max [armel]=max [s390x]=max
  [ppc64el]=power9)

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
command -v iconv >/dev/null || missing+=(libc-bin)
command -v python3 >/dev/null || missing+=(python3)
for target in "${targets[@]}"; do
  if [ -z "${arch[$target]:-}" ]; then
    echo "bench/count.sh: no target $target (${all_targets[*]})" >&2
    exit 2
  fi
  if [ "$target" = x86-64 ]; then
    command -v valgrind >/dev/null || missing+=(valgrind)
  else
    command -v "${toolchain[$target]}-g++" >/dev/null ||
      missing+=("g++-${toolchain[$target]}")
    command -v "${qemu[$target]}" >/dev/null || missing+=(qemu-user)
  fi
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "bench/count.sh: install first: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
    $(printf '%s\n' "${missing[@]}" | sort -u)
fi

# The unpacked tr of an architecture, downloaded once.
tr_of() {
  local debian_arch=$1 root="$work/coreutils-$1"
  if [ ! -x "$root/usr/bin/tr" ]; then
    if [ "$debian_arch" != "$(dpkg --print-architecture)" ] &&
      ! dpkg --print-foreign-architectures | grep -qx "$debian_arch"; then
      if ((EUID != 0)); then
        echo "bench/count.sh: as root: dpkg --add-architecture $debian_arch && apt-get update" >&2
        exit 1
      fi
      dpkg --add-architecture "$debian_arch"
      apt-get update >/dev/null
    fi
    (cd "$work" && rm -f coreutils_*_"$debian_arch".deb &&
      apt-get download "coreutils:$debian_arch" >/dev/null 2>&1)
    dpkg-deb -x "$work"/coreutils_*_"$debian_arch".deb "$root"
  fi
  echo "$root/usr/bin/tr"
}

# The inputs: 1 and 3 MiB of text in code page 866 and in 1251.
g++ -std=c++17 -O2 -I. bench/make_text.cpp -o "$work/make_text"
for mib in 1 3; do
  "$work/make_text" $((mib * 1048576)) "$work/text$mib.866"
  iconv -f CP866 -t CP1251 "$work/text$mib.866" >"$work/text$mib.1251"
done

# tr's map of each direction: the tables of transcode/code_pages.h, row by
# row (Win2Dos sends 0xA8 to 0xF8).
dos2win_from='\200-\377'
dos2win_to='\300-\357\200-\257\360-\377\260-\277'
win2dos_from='\200-\377'
win2dos_to='\260-\327\370\331-\337\360-\377\200-\257\340-\357'

build() {  # target, vector kernels ON or OFF
  local dir="$work/$1-$2" options=()
  if [ "$1" != x86-64 ]; then
    options+=("-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchains/${toolchain[$1]}.cmake")
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DTROVEL_BUILD_BENCHMARKS=ON \
    -DTROVEL_VECTOR_KERNELS="$2" "${options[@]}" >"$dir.configure.log"
  cmake --build "$dir" --target trovel trovel_kernel_list -j "$jobs" \
    >"$dir.build.log"
  echo "$dir/trovel"
}

# The converter that a build chooses on the target's processor.
chosen_kernel() {  # target, the build's trovel
  local lister
  lister="$(dirname "$2")/bench/trovel_kernel_list"
  if [ "$1" = x86-64 ]; then
    "$lister"
  else
    "${qemu[$1]}" -L "/usr/${toolchain[$1]}" -cpu "${cpu[$1]}" "$lister"
  fi | sed -n 's/^chosen: //p'
}

# Instructions of one run: `count TARGET IN OUT PROGRAM ARGUMENT...`, the
# standard input read from IN and the standard output written to OUT.
count() {
  local target=$1 in=$2 out=$3
  shift 3
  if [ "$target" = x86-64 ]; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
      <"$in" 2>&1 >"$out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  else
    "${qemu[$target]}" -L "/usr/${toolchain[$target]}" -cpu "${cpu[$target]}" \
      -singlestep -d exec,nochain -D /dev/fd/3 "$@" <"$in" 3>&1 >"$out" |
      grep -c '^Trace'
  fi
}

# Instructions per byte of one tool in one direction on a target, into
# $work/NAME.perbyte; its outputs, NAME.1.out and NAME.3.out, are kept
# for the comparison with tr. KIND is trovel or tr.
per_byte() {  # target, name, direction, kind, program
  local target=$1 name=$2 direction=$3 kind=$4 program=$5 counts=()
  local source=866 from=$dos2win_from to=$dos2win_to back=()
  if [ "$direction" = Win2Dos ]; then
    source=1251 from=$win2dos_from to=$win2dos_to back=(/BACK)
  fi
  for mib in 1 3; do
    local in="$work/text$mib.$source" out="$work/$name.$mib.out"
    rm -f "$out"
    if [ "$kind" = tr ]; then
      counts+=("$(count "$target" "$in" "$out" "$program" "$from" "$to")")
    else
      counts+=("$(count "$target" /dev/null /dev/null "$program" "$in" "$out" \
        "${back[@]}")")
    fi
  done
  awk -v one="${counts[0]}" -v three="${counts[1]}" \
    'BEGIN { printf "%.2f\n", (three - one) / 2097152 }' >"$work/$name.perbyte"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

results="$work/counts.md"
{
  echo "| target | direction | chosen | a byte | chosen without vector kernels | a byte | tr: a byte | ratio | ratio without |"
  echo "|---|---|---|--:|---|--:|--:|--:|--:|"
} >"$results"
for target in "${targets[@]}"; do
  if [ "$target" = x86-64 ]; then
    tr_program=$(command -v tr)
  else
    tr_program=$(tr_of "${arch[$target]}")
  fi
  vector=$(build "$target" ON)
  portable=$(build "$target" OFF)
  vector_kernel=$(chosen_kernel "$target" "$vector")
  portable_kernel=$(chosen_kernel "$target" "$portable")
  for direction in Dos2Win Win2Dos; do
    per_byte "$target" "$target-$direction-vector" "$direction" trovel "$vector" &
    per_byte "$target" "$target-$direction-portable" "$direction" trovel "$portable" &
    per_byte "$target" "$target-$direction-tr" "$direction" tr "$tr_program" &
    wait
    for mib in 1 3; do
      for kind in vector portable; do
        cmp "$work/$target-$direction-$kind.$mib.out" \
          "$work/$target-$direction-tr.$mib.out"
      done
    done
    read -r v <"$work/$target-$direction-vector.perbyte"
    read -r p <"$work/$target-$direction-portable.perbyte"
    read -r t <"$work/$target-$direction-tr.perbyte"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$target" \
      "$direction" "$vector_kernel" "$v" "$portable_kernel" "$p" "$t" \
      "$(ratio "$v" "$t")" "$(ratio "$p" "$t")" |
      tee -a "$results"
  done
done
echo "bench/count.sh: the table is in $results"

# The section of bench/RESULTS.md, from its heading to the end of the file.
if [ "${targets[*]}" = "${all_targets[*]}" ]; then
  heading='## Instructions a byte of whole runs'
  {
    echo "$heading"
    echo
    echo "Written by \`bench/count.sh\` on $(date -u +%Y-%m-%d) at commit" \
      "$(git rev-parse --short HEAD 2>/dev/null || echo unknown): the" \
      "instructions of a 3 MiB run less those of a 1 MiB one, over 2 MiB," \
      "of bench/make_text.cpp's text (iconv's 1251 form of it for Win2Dos)." \
      "x86-64 counted by callgrind ($(valgrind --version)), the others by" \
      "$(qemu-arm --version | sed -n 's/.*version \([^ ]*\).*/qemu-user \1/p')" \
      "with \`-singlestep -d exec,nochain\`, on its processor \`max\`" \
      "(ppc64el: POWER9). tr is that architecture's Debian coreutils" \
      "($(dpkg-deb -f "$work"/coreutils_*_"${arch[armhf]}".deb Version 2>/dev/null || echo "?"))," \
      "with the same map. \"Without vector kernels\": the same target" \
      "built with TROVEL_VECTOR_KERNELS=OFF. The gate is in CONTRIBUTING.md" \
      "(Speed)." | fmt -w 74
    echo
    cat "$results"
  } >"$work/section.md"
  python3 - bench/RESULTS.md "$work/section.md" "$heading" <<'EOF'
import sys
results, section, heading = sys.argv[1:]
try:
    with open(results) as old:
        kept = old.read().split(heading + "\n")[0].rstrip("\n")
except FileNotFoundError:
    kept = ""
with open(section) as new, open(results, "w") as out:
    out.write((kept + "\n\n" if kept else "") + new.read())
EOF
  echo "bench/count.sh: and at the end of bench/RESULTS.md"
fi
