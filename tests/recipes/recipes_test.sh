#!/usr/bin/env bash
# The README's batch recipes, run as a user would on a tree of awkward
# names: dotted and spaced directories, a Cyrillic name, a name with `?`.
# Each recipe is a code block of README.md whose first line is
# "# recipe: <name>" (or "rem recipe: windows", the command prompt's, run
# under Wine by windows_recipe_test.sh and only compared with the manual
# here). Every output is checked against the reference converter
# and every input must be as it was. The commands that the docs warn
# against are run too, and do what the docs say. A Ctrl-C goes to the
# loop's whole process group, as a terminal sends it. Last, the manual's
# EXAMPLES, rendered by mandoc, must hold each recipe's commands.
#
#   recipes_test.sh <trovel> <reference converter> <README.md> <trovel.1>
#                   <scratch dir>
# Prints "SKIPPED: ..." (the test's skip pattern) at the end, after every
# other check passed, when GNU parallel or mandoc is missing.
set -euo pipefail
tool=$1 reference=$2 readme=$3 page=$4 work=$5
failures=0
missing=()

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/bin" "$work/recipes"
ln -s "$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")" "$work/bin/trovel"
export PATH="$work/bin:$PATH"
export LC_ALL=C.UTF-8

# ---- The recipes, from the README ----
awk -v dir="$work/recipes" '
  /^```/ {
    if (name != "") { close(file); name = ""; next }
    fence = 1; next
  }
  fence && /^(#|rem) recipe: / {
    name = $0; sub(/^(#|rem) recipe: /, "", name)
    file = dir "/" name; fence = 0; next
  }
  { fence = 0 }
  name != "" { print > file }
' "$readme"
for name in loop tree parallel in-place in-place-tree check convert-866 windows; do
  [ -s "$work/recipes/$name" ] || fail "README.md has no recipe \"$name\""
done

# ---- The tree ----
# Every byte value, after a first line that tells the files apart, so
# that a file written over another is seen.
all_bytes=$work/all_bytes
for high in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
  for low in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do printf "\\x$high$low"; done
done >"$all_bytes"
names=(A.TXT B.TXT "sub dir/C.TXT" v1.2/D.TXT "Отчёты/Е.TXT" "what?.TXT")
# <dir> <file>: each of the names in <dir>, its own name as its first line
# and then the bytes of <file>.
write_names() {
  local name
  mkdir -p "$1"
  for name in "${names[@]}"; do
    mkdir -p "$1/$(dirname "$name")"
    { printf '%s\r\n' "$name"; cat "$2"; } >"$1/$name"
  done
}
make_tree() {
  write_names "$1" "$all_bytes"
  chmod 0640 "$1/A.TXT"
  chmod 0604 "$1/B.TXT"
  touch -d '2001-02-03 04:05:06' "$1/A.TXT" "$1/B.TXT"
}
make_tree "$work/original"

# The output is the reference conversion of the original input.
converts() {  # <output> <original input>
  if [ ! -f "$1" ]; then
    fail "no output $1"
  elif ! cmp -s "$1" <("$reference" <"$2"); then
    fail "$1 is not the conversion of $2"
  fi
}
# Every input of the tree is as it was.
inputs_unchanged() {  # <tree> <recipe>
  local name
  for name in "${names[@]}"; do
    cmp -s "$1/$name" "$work/original/$name" ||
      fail "$2 changed the input $name"
  done
}
run_in() {  # <tree> <command file or text>...
  local tree=$1
  shift
  (cd "$tree" && "$@") >"$tree.log" 2>&1
}

# ---- Each recipe does what it says ----
tree=$work/loop
make_tree "$tree"
run_in "$tree" bash "$work/recipes/loop" || fail "the loop recipe exited $?"
for name in A.TXT B.TXT "what?.TXT"; do
  converts "$tree/${name%.*}.WIN" "$work/original/$name"
done
inputs_unchanged "$tree" loop

tree=$work/tree
make_tree "$tree"
run_in "$tree" bash "$work/recipes/tree" || fail "the tree recipe exited $?"
for name in "${names[@]}"; do
  converts "$tree/${name%.*}.WIN" "$work/original/$name"
done
inputs_unchanged "$tree" tree

# In a folder where no name matches, the tree recipe runs nothing, says
# nothing and succeeds.
tree=$work/tree-no-match
mkdir -p "$tree/sub dir"
printf 'no match\r\n' >"$tree/sub dir/notes.txt"
before=$(cd "$tree" && find . | sort)
status=0
run_in "$tree" bash "$work/recipes/tree" || status=$?
[ "$status" -eq 0 ] || fail "the tree recipe with no match exited $status"
[ ! -s "$tree.log" ] ||
  fail "the tree recipe with no match printed: $(cat "$tree.log")"
[ "$(cd "$tree" && find . | sort)" = "$before" ] ||
  fail "the tree recipe with no match made a file"

if command -v parallel >/dev/null; then
  tree=$work/parallel
  make_tree "$tree"
  # It fails the one file with "?" (exit status: one job failed).
  status=0
  run_in "$tree" bash "$work/recipes/parallel" || status=$?
  [ "$status" -eq 1 ] || fail "the parallel recipe exited $status, not 1"
  for name in "${names[@]}"; do
    [ "$name" = "what?.TXT" ] && continue
    converts "$tree/${name%.*}.WIN" "$work/original/$name"
  done
  [ ! -e "$tree/what?.WIN" ] || fail "parallel converted the ? name"
  grep -q 'TROVEL' "$tree.log" || fail "parallel showed no console text"
  untagged=$(grep -a -v -E $'^\\./[^\t]*\\.TXT\t' "$tree.log" || true)
  [ -z "$untagged" ] || fail "lines of parallel without their file: $untagged"
  inputs_unchanged "$tree" parallel
else
  missing+=("GNU parallel (apt-get install parallel)")
fi

# The in-place recipes on a tree of letters in code page 866 (the sample
# letter after a line that tells the files apart), with one file already
# in 1251: each 866 file is converted in its place, with its mode and
# date, the 1251 one left, nothing left beside them, and a second run
# changes nothing and exits 0.
letter=$(dirname "$readme")/examples/LETTER.TXT
make_letters() {
  local name
  make_tree "$1"
  for name in "${names[@]}"; do
    { printf '%s\r\n' "$name"; cat "$letter"; } >"$1/$name"
  done
  "$reference" <"$letter" >"$1/WIN.TXT"
  (cd "$1" && touch -d '2001-02-03 04:05:06' "${names[@]}" WIN.TXT)
}
make_letters "$work/letters"
in_place() {  # <recipe> <names it converts>...
  local recipe=$1 tree=$work/$1 name
  shift
  make_letters "$tree"
  run_in "$tree" bash "$work/recipes/$recipe" || fail "$recipe exited $?"
  for name in "$@"; do
    converts "$tree/$name" "$work/letters/$name"
    [ "$(stat -c '%a %Y' "$tree/$name")" = "$(stat -c '%a %Y' "$work/letters/$name")" ] ||
      fail "$recipe: $name lost its mode or date"
  done
  for name in "${names[@]}" WIN.TXT; do
    case " $* " in *" $name "*) continue ;; esac
    cmp -s "$tree/$name" "$work/letters/$name" || fail "$recipe changed $name"
  done
  [ -z "$(find "$tree" -name '.*.trovel-*')" ] || fail "$recipe left a copy"
  local before
  before=$(cd "$tree" && find . -type f -exec stat -c '%n %i %Y %a' {} + | sort)
  run_in "$tree" bash "$work/recipes/$recipe" || fail "$recipe again exited $?"
  [ "$before" = "$(cd "$tree" && find . -type f -exec stat -c '%n %i %Y %a' {} + | sort)" ] ||
    fail "a second $recipe changed a file"
}
in_place in-place A.TXT B.TXT "what?.TXT"
in_place in-place-tree "${names[@]}"

# ---- Which files need converting ----
# The same names, the sample letter in 866 or in 1251, each with a first
# line of its own.
letter=$(dirname "$readme")/examples/LETTER.TXT
in_866=(A.TXT "sub dir/C.TXT" "Отчёты/Е.TXT" "what?.TXT")
make_mixed_tree() {
  local name
  write_names "$1" "$letter"
  for name in B.TXT v1.2/D.TXT; do
    "$reference" <"$1/$name" >"$1/$name.1251" && mv "$1/$name.1251" "$1/$name"
  done
}
make_mixed_tree "$work/original-mixed"
tree=$work/check
make_mixed_tree "$tree"
run_in "$tree" bash "$work/recipes/check" || fail "the check recipe exited $?"
expected=$(for name in "${in_866[@]}"; do echo "./$name: 866"; done | sort)
[ "$(sort "$tree.log")" = "$expected" ] ||
  fail "the check recipe listed: $(cat "$tree.log")"
diff -r "$tree" "$work/original-mixed" >/dev/null || fail "check changed the tree"
tree=$work/convert-866
make_mixed_tree "$tree"
run_in "$tree" bash "$work/recipes/convert-866" ||
  fail "the convert-866 recipe exited $?"
for name in "${in_866[@]}"; do
  converts "$tree/${name%.*}.WIN" "$work/original-mixed/$name"
done
for name in B.TXT v1.2/D.TXT; do
  [ ! -e "$tree/${name%.*}.WIN" ] || fail "convert-866 converted the 1251 $name"
  cmp -s "$tree/$name" "$work/original-mixed/$name" || fail "convert-866 changed $name"
done

# ---- What the docs warn against happens as they say ----
# find -exec without output names: every file into ./.000, the last over
# the others; -execdir: a hidden .000 in each directory.
tree=$work/find-exec
make_tree "$tree"
run_in "$tree" find . -name '*.TXT' -exec trovel {} \; || true
new_files=$(comm -13 <(cd "$work/original" && find . -type f | sort) \
  <(cd "$tree" && find . -type f | sort))
[ "$new_files" = ./.000 ] || fail "find -exec wrote other files than ./.000: $new_files"
holds_one=false
for name in "${names[@]}"; do
  cmp -s "$tree/.000" <("$reference" <"$work/original/$name") && holds_one=true
done
$holds_one || fail "./.000 holds no one file's conversion"
inputs_unchanged "$tree" "find -exec"
tree=$work/find-execdir
make_tree "$tree"
run_in "$tree" find . -name '*.TXT' -execdir trovel {} \; || true
for dir in . "sub dir" v1.2 "Отчёты"; do
  [ -f "$tree/$dir/.000" ] || fail "find -execdir made no $dir/.000"
done

# xargs without -n1: the second name is the output, replacing B.TXT.
tree=$work/xargs
make_tree "$tree"
run_in "$tree" sh -c 'ls A.TXT B.TXT | xargs trovel' || true
converts "$tree/B.TXT" "$work/original/A.TXT"

# A dotted directory takes the made output name.
tree=$work/dotted
make_tree "$tree"
run_in "$tree" trovel v1.2/D.TXT || fail "trovel v1.2/D.TXT exited $?"
converts "$tree/v1.000" "$work/original/v1.2/D.TXT"

# Exit status 255 (a ? name) stops GNU xargs: the files after it are left.
tree=$work/xargs-stop
make_tree "$tree"
status=0
run_in "$tree" sh -c "printf '%s\\0' 'what?.TXT' A.TXT | xargs -0 -n1 trovel" ||
  status=$?
[ "$status" -eq 124 ] || fail "xargs after a 255 exited $status, not 124"
[ ! -e "$tree/A.000" ] || fail "xargs went on after a 255"

# ---- Ctrl-C to the loop's process group ----
# The first input is a FIFO: once this side's open returns, the tool has
# it open, and it waits for bytes that never come until the break.
ctrl_c_in() {  # <dir> <loop file>; sets status
  local dir=$1 loop=$2 pid
  mkdir -p "$dir"
  mkfifo "$dir/1.TXT"
  cp "$work/original/A.TXT" "$dir/2.TXT"
  set -m  # the loop in a process group of its own, Ctrl-C not ignored
  (cd "$dir" && exec bash "$loop") >"$dir.log" 2>&1 &
  pid=$!
  set +m
  exec 3>"$dir/1.TXT"
  # As at a terminal, the break comes while the shell waits for the tool;
  # one that came between the fork and the wait would end the shell
  # itself, whatever the loop says.
  local tries=0
  until [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = do_wait ]; do
    tries=$((tries + 1))
    [ "$tries" -le 1000 ] || { fail "the loop's shell never waited"; break; }
    sleep 0.01
  done
  kill -INT -- -"$pid"
  status=0
  wait "$pid" || status=$?
  exec 3>&-
}
ctrl_c_in "$work/ctrl-c-stops" "$work/recipes/loop"
[ "$status" -eq 0 ] || fail "the stopping loop exited $status"
[ ! -e "$work/ctrl-c-stops/2.WIN" ] || fail "the loop went on after Ctrl-C"
printf '%s\n' 'for f in *.TXT; do trovel "$f" "${f%.*}.WIN"; done' \
  >"$work/plain-loop"
ctrl_c_in "$work/ctrl-c-goes-on" "$work/plain-loop"
converts "$work/ctrl-c-goes-on/2.WIN" "$work/original/A.TXT"

# ---- The manual's EXAMPLES hold the same commands ----
if command -v mandoc >/dev/null; then
  examples=$(mandoc -Tascii "$page" | sed 's/.\x08//g' |
    sed -n '/^EXAMPLES/,/^[A-Z]/p' | tr -s ' \n' '  ')
  for recipe in "$work"/recipes/*; do
    while IFS= read -r line; do
      line=$(printf '%s' "$line" | tr -s ' ' | sed 's/^ //; s/ $//')
      [ -n "$line" ] || continue
      case $examples in
        *"$line"*) ;;
        *) fail "the manual's EXAMPLES lack: $line" ;;
      esac
    done <"$recipe"
  done
else
  missing+=("mandoc (apt-get install mandoc)")
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "every recipe converted its tree; the warnings hold"
if ((${#missing[@]})); then
  echo "SKIPPED: the other checks passed, but these are missing: ${missing[*]}"
fi
