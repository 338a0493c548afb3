#!/usr/bin/env bash
# Builds every libFuzzer target (clang, its own build folder, default
# build-fuzz) and runs each over its checked-in seed corpus plus FUZZ_SECONDS
# (default 30) of new inputs; any crash, sanitizer report, leak or time-out
# fails the script. JOBS targets run at once. The inputs of a finding are kept
# in <build>/fuzz-runs/<target>/ (crash-*, leak-*, timeout-*).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

bash "$ROOT/scripts/setup.sh"
# The whole build is instrumented, so coverage reaches the parsers inside the
# libraries; only the fuzz targets (and what they link) are built.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DZELVO_FUZZ=ON -DZELVO_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target zelvo_fuzz_targets

export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: a scratch corpus seeded from the checked-in one (which stays
# untouched), then the bounded run. Prints "PASS name" or "FAIL name".
run_one() {
  local program=$1 name
  name=$(basename "$program")
  local work=$BUILD_DIR/fuzz-runs/$name seeds=$ROOT/tests/fuzz/corpus/$name
  rm -rf "$work" && mkdir -p "$work/corpus"
  [[ -d $seeds ]] && cp "$seeds"/* "$work/corpus/"
  if "$program" -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
    echo "PASS $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs)"
  else
    echo "FAIL $name: see $work/log"
    grep -m 20 -E 'ERROR|SUMMARY|==[0-9]+==|runtime error' "$work/log" || tail -n 20 "$work/log"
  fi
}
export -f run_one
export BUILD_DIR ROOT FUZZ_SECONDS

mapfile -t programs < <(find "$BUILD_DIR/tests/bin" -maxdepth 1 -type f -name '*Fuzz' | sort)
if ((${#programs[@]} == 0)); then
  echo "no fuzz targets were built" >&2
  exit 1
fi
results=$(printf '%s\n' "${programs[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$1"' _ {})
echo "$results"
passed=$(grep -c '^PASS' <<<"$results" || true)
failed=$(grep -c '^FAIL' <<<"$results" || true)
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
