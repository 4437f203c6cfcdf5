#!/usr/bin/env bash
# Runs every benchmark under Wine and prints its figures: all of them on a screen of 96 DPI, then
# those whose windows scale with the display again on one of 144 DPI (a Wine prefix of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELIN_BUILD:-$root/build}
high_dpi=144
# Their windows and pictures grow with the display's pixels; the rest do no drawing that scales.
scaled_benches="bench_richedit_typing bench_startup bench_toolkit bench_manager_open"

run_bench() {
  local b=$1
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_store.exe ]; then
    # Its floor is Info-ZIP on the same folder in the same run.
    VELIN_BUILD="$build" bash "$root/bench/store/compare.sh"
  else
    (cd "$(dirname "$b")" && wine "./$(basename "$b")")
  fi
}

(
  export VELIN_TEST_DPI=96
  . "$root/scripts/wine-env.sh" "$build"
  echo "=== figures at 96 DPI"
  for b in "$build"/bin/bench_*.exe; do
    [ -f "$b" ] || continue
    run_bench "$b"
  done
)
(
  export VELIN_TEST_DPI=$high_dpi
  . "$root/scripts/wine-env.sh" "$build"
  echo "=== figures at $high_dpi DPI (the same sizes in units, drawn in the display's pixels)"
  for name in $scaled_benches; do
    b=$build/bin/$name.exe
    [ -f "$b" ] || continue
    run_bench "$b"
  done
)
