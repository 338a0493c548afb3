# Shared by run.sh and test.sh: set up the machine, configure and build.
# BUILD_DIR picks the build folder (default: build); extra CMake options go in
# CMAKE_OPTIONS.
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
JOBS=${JOBS:-$(nproc)}

zelvo_build() {
  bash "$ROOT_DIR/scripts/setup.sh"
  # shellcheck disable=SC2086
  cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja ${CMAKE_OPTIONS:-} >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}
