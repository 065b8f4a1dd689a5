#!/usr/bin/env bash
# Compares the programs' outputs for every command line of golden/cases.txt
# with the committed files beside it. With --update it writes those files
# instead: do that only when an output changes on purpose, in the commit
# that changes it.
#   golden_check.sh [--update] BINARY_DIR
set -uo pipefail
update=false
if [ "${1:-}" = --update ]; then update=true; shift; fi
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)/golden"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One case's record: the command, its exit status, its standard output
# and its standard error, so that a change in any of them shows.
record() {
  local program="$1"; shift
  "$bin/$program" "$@" > "$scratch/out" 2> "$scratch/err" < /dev/null
  local status=$?
  printf '$ %s %s\n== status %d\n== stdout\n' "$program" "$*" "$status"
  cat "$scratch/out"
  printf '== stderr\n'
  cat "$scratch/err"
}

failed=0
cases=0
while IFS='|' read -r name command; do
  case "$name" in ''|'#'*) continue ;; esac
  cases=$((cases + 1))
  read -r -a words <<< "$command"
  record "${words[@]}" > "$scratch/record"
  if $update; then
    cp "$scratch/record" "$here/$name.out"
  elif ! diff -u "$here/$name.out" "$scratch/record" > "$scratch/diff"; then
    echo "FAIL: $name: the output differs from golden/$name.out"
    head -40 "$scratch/diff"
    failed=$((failed + 1))
  fi
done < "$here/cases.txt"

if $update; then echo "wrote $cases golden files"; exit 0; fi
[ "$cases" -gt 0 ] || { echo "FAIL: no cases read"; exit 1; }
echo "$cases cases, $failed differ"
[ "$failed" -eq 0 ]
