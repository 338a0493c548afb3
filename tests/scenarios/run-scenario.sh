#!/usr/bin/env bash
# Runs one scenario on a fresh platform root of its own, so that no scenario
# touches the demo root's data: the build's bin linked in, the app package
# copied, an empty Data folder. A scenario whose first line is "# locale: NAME"
# runs with LANG=NAME (the texts of that language).
#   run-scenario.sh BUILD_ROOT SCENARIO
set -euo pipefail
build_root=$1
scenario=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/zelvo-scenario-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/Data" "$root/SysApps"
for entry in "$build_root"/bin/*; do ln -s "$entry" "$root/bin/"; done
cp -r "$build_root/SysApps/messagecenter" "$root/SysApps/"
if [[ -d "$build_root/Data/Head" ]]; then ln -s "$build_root/Data/Head" "$root/Data/Head"; fi
# The demo's pictures and links named at a loopback port nothing listens on, so
# that every fetch fails at once as the scenarios expect, even while the demo's
# web program serves its own port for a window open beside the tests.
unserved_port() {
  local port
  for port in $(seq 47190 47290); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}
web_port=$(unserved_port)
"$root/bin/pushctl" --root "$root" seed-demo --now 1766400000 --web-port "$web_port" >/dev/null
locale=$(sed -n '1s/^# locale: *//p' "$scenario")
if [[ -n "$locale" ]]; then
  unset LC_ALL LC_MESSAGES
  export LANG="$locale"
fi
# Not exec'd: the root goes when the host ends, and the host's status is the script's.
"$root/bin/zelvo-host" --root "$root" --app "$root/SysApps/messagecenter/libmessagecenter.so" \
  --app-id 1001 --script "$scenario"
