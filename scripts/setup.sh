#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, when any is
# missing. As root it installs them; otherwise it prints the one command to run.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  libcairo2-dev zlib1g-dev libpango1.0-dev libgdk-pixbuf-2.0-dev
  libsdl2-dev libx11-dev libpugixml-dev libicu-dev
  fonts-noto-cjk
  xvfb xauth xdotool
  libglib2.0-dev libglib2.0-bin dbus-daemon dbus-bin libnotify-bin
  clang libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
