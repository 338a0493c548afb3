#!/usr/bin/env bash
# The whole test suite again in an AddressSanitizer + UndefinedBehaviorSanitizer
# build (gcc), LeakSanitizer on, in its own build folder (default build-asan).
# Any sanitizer report fails the test it happens in, and so this script.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build-asan}
export CMAKE_OPTIONS="-DZELVO_SANITIZE=ON -DZELVO_BENCHMARKS=OFF ${CMAKE_OPTIONS:-}"
source "$ROOT/scripts/common.sh"
zelvo_build

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No test needs a message bus, but the SDL2 backend connects to one when it can
# and keeps the connection until the process ends (LeakSanitizer then reports
# it). Pointing both buses at nothing keeps the suppression list to the caches.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
# Tests that cannot work under the sanitizers (the allocator's statistics) see
# __SANITIZE_ADDRESS__ at compile time and skip themselves with a message.

# Findings in code still being written can be listed here as a ctest regular
# expression: their tests then run in a pass of their own whose failures are
# shown but do not fail this script. Empty: every finding counts.
KNOWN_FINDINGS=${KNOWN_FINDINGS-}
if [[ -n $KNOWN_FINDINGS ]]; then
  echo "== tests with known sanitizer findings (reported; not failing this run)"
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 900 -R "$KNOWN_FINDINGS" ||
    echo "== the known findings above are still there"
  echo "== the rest of the suite under the sanitizers"
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 900 -E "$KNOWN_FINDINGS"
else
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 900
fi
