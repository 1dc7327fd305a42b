#!/usr/bin/env bash
# The README's recipe for the Windows command prompt ("rem recipe:
# windows"), run as a .bat file under Wine's cmd on a tree with a spaced
# folder, a dotted one (first.last, as in a user's profile path) and a
# Cyrillic one: every file gets its own .WIN, the sample's conversion, and
# no input changes. The plain loop that the docs warn against, without
# output names, writes first.000 beside the dotted folder, as they say.
# The zip's README.txt gives the same command.
#
#   windows_recipe_test.sh <wine launcher> <trovel.exe> <README.md>
#                          <README.txt> <LETTER.TXT> <LETTER.WIN> <scratch>
set -euo pipefail
launcher=$1 tool=$2 readme=$3 readme_txt=$4 sample=$5 expected=$6 work=$7
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

rm -rf "$work"
mkdir -p "$work"
# The recipe as typed at the prompt; a .bat file doubles each %, as the
# README says.
recipe=$(awk '/^```/ { if (on) exit; fence = 1; next }
              fence && /^rem recipe: windows/ { on = 1; fence = 0; next }
              { fence = 0 } on' "$readme")
[ -n "$recipe" ] || { echo "FAILED: README.md has no \"rem recipe: windows\""; exit 1; }
grep -q -F -x "     $recipe" "$readme_txt" ||
  fail "the zip's README.txt does not give the recipe: $recipe"
plain='for /R %f in (*.TXT) do trovel "%f"'

names=(A.TXT "sub dir/C.TXT" first.last/Documents/LETTER.TXT "Отчёты/Е.TXT")
run_bat() {  # <tree> <command line as typed>
  local tree=$1 name
  for name in "${names[@]}"; do
    mkdir -p "$tree/$(dirname "$name")"
    cp "$sample" "$tree/$name"
  done
  printf '@echo off\r\nset PATH=%s;%%PATH%%\r\ncd /d %s\r\n%s\r\n' \
    "$(windows_path "$(cd "$(dirname "$tool")" && pwd)")" \
    "$(windows_path "$tree")" "${2//%/%%}" >"$tree.bat"
  "$launcher" cmd /c "$(windows_path "$tree.bat")" >"$tree.log" 2>&1 ||
    fail "cmd /c $tree.bat exited $?"
  for name in "${names[@]}"; do
    cmp -s "$tree/$name" "$sample" || fail "the loop changed the input $name"
  done
}

run_bat "$work/recipe" "$recipe"
for name in "${names[@]}"; do
  cmp -s "$work/recipe/${name%.*}.WIN" "$expected" ||
    fail "no conversion in ${name%.*}.WIN"
done
[ ! -e "$work/recipe/first.000" ] || fail "the recipe wrote first.000"

run_bat "$work/plain" "$plain"
cmp -s "$work/plain/first.000" "$expected" ||
  fail "the plain loop did not write first.000, as the docs say it does"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the for /R recipe converted the tree under Wine's cmd; the warning holds"
