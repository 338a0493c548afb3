#!/usr/bin/env bash
# The whole tree built with clang, warnings as errors, in its own build folder
# (default build-clang): a new warning fails CI with either compiler (the test
# command's gcc build runs with -Werror in CI too).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build-clang}
export CC=clang CXX=clang++
export CMAKE_OPTIONS="-DZELVO_WERROR=ON ${CMAKE_OPTIONS:-}"
source "$ROOT/scripts/common.sh"
zelvo_build
