#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zelvo_build
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
