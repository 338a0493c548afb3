#!/usr/bin/env bash
# Builds the demo platform root and opens the message center on it: a real
# window when a display is available, otherwise the main window's tabs drawn
# headless into PNG files whose paths are printed. A second run while the window
# is open brings that window forward instead of opening another.
#   run.sh [--trace] [zelvo-host arguments, for example --launch "mode=widget"]
# --trace prints every call between the app and the platform.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ZELVO_ROOT="$BUILD_DIR/zelvo"
APP="$ZELVO_ROOT/SysApps/messagecenter/libmessagecenter.so"
HOST="$ZELVO_ROOT/bin/zelvo-host"

# What run started goes when it ends, whatever ended it. Each step may fail (the
# demo's server ends at once when an earlier run serves its port) without
# leaving the next one undone: errexit holds in the trap too.
DEMO_WEB_PID=
NOTIFYD_PID=
PREVIEW_ROOT=
on_exit() {
  [[ -z "$DEMO_WEB_PID" ]] || kill "$DEMO_WEB_PID" 2>/dev/null || true
  [[ -z "$NOTIFYD_PID" ]] || kill "$NOTIFYD_PID" 2>/dev/null || true
  [[ -z "$PREVIEW_ROOT" ]] || rm -rf "$PREVIEW_ROOT"
  return 0
}
trap on_exit EXIT

# The build's output only when it fails.
build_quietly() {
  mkdir -p "$BUILD_DIR"
  local log="$BUILD_DIR/build.log"
  bash "$ROOT_DIR/scripts/setup.sh"  # what is missing, said here and not in the log
  echo "Building the message center and its platform (the first time takes a few minutes)..."
  if ! zelvo_build >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "The build failed; its whole output is in $log" >&2
    exit 1
  fi
}

# The demo's web pages and pictures on 127.0.0.1:47110 while the window is
# open, unless something serves that port already (an earlier run).
start_demo_web() {
  "$ZELVO_ROOT/bin/zelvo-demoweb" --root "$ZELVO_ROOT" >/dev/null 2>&1 &
  DEMO_WEB_PID=$!
}

# The notice server, when there is a session bus: it leaves the name alone when
# another program owns it (zelvo-notifyd --replace takes it) and stops with run.
start_notice_server() {
  if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    "$ZELVO_ROOT/bin/zelvo-notifyd" --root "$ZELVO_ROOT" ${ZELVO_NOTIFYD_ARGS:-} &
    NOTIFYD_PID=$!
  fi
}

# The window. zelvo-host prints nothing unless asked; a second run hands its
# launch to the first and ends.
open_window() {
  start_demo_web
  echo "Opening the message center on $DISPLAY; close its window or press Ctrl-C to stop."
  echo "The demo's links open at http://127.0.0.1:47110/ while it runs."
  # The session reads typed commands and ends with its standard input. Started
  # with nothing to read (/dev/null, as a desktop launcher or a background job
  # gives it), the window would close at once: the host reads a pipe that only
  # this script holds instead, open until the window closes.
  local input=0
  if ! [[ -t 0 || -p /dev/stdin || -f /dev/stdin ]]; then
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/zelvo-input-XXXXXX")
    mkfifo "$fifo"
    exec 3<>"$fifo"
    rm -f "$fifo"
    input=3
  fi
  GFKIT_BACKEND=sdl ZELVO_DESKAIDE_WINDOWS=1 ZELVO_PLATFORM_WINDOWS=1 \
    "$HOST" --root "$ZELVO_ROOT" --app "$APP" --app-id 1001 --launch "mode=app" "${HOST_ARGS[@]}" <&"$input"
}

# The headless preview draws from a copy of the root's Data folder, so the
# user's store and world stay as they are (showing a tab marks it read).
preview_headless() {
  local shots="$BUILD_DIR/shots" preview script
  start_demo_web  # the shares' own pictures
  mkdir -p "$shots"
  preview=$(mktemp -d "${TMPDIR:-/tmp}/zelvo-preview-XXXXXX")
  PREVIEW_ROOT=$preview
  mkdir -p "$preview/bin" "$preview/SysApps"
  for entry in "$ZELVO_ROOT"/bin/*; do ln -s "$entry" "$preview/bin/"; done
  ln -s "$ZELVO_ROOT/SysApps/messagecenter" "$preview/SysApps/messagecenter"
  cp -a "$ZELVO_ROOT/Data" "$preview/Data"
  rm -f "$preview"/Data/zelvo-host.*
  script="$preview/preview.scn"
  {
    echo "startup 1001"
    # The widget first, before the tabs mark their kinds read; it closes with
    # the app's exit, so that the tabs' shots find the main window.
    echo "run 1001 \"mode=widget\""
    echo "shot $shots/widget.png WidgetWin"
    echo "exit"
    for tab in 1:dynamic 2:share 4:myshare 3:system; do
      echo "run 1001 \"mode=app&msgType=${tab%%:*}\""
      # The share tab taller, so that its first rows show whole, once their
      # pictures are in; the my-shares tab loads on its 1 ms timer.
      [[ ${tab#*:} == share ]] && printf 'resize MsgManagerWnd 640 1000\nsettle 5000\n'
      [[ ${tab#*:} == myshare ]] && printf 'advance 1\nsettle 5000\n'
      echo "shot $shots/${tab#*:}.png"
      [[ ${tab#*:} == share ]] && echo "resize MsgManagerWnd 640 580"
    done
    echo "exit"
    echo "cleanup"
  } >"$script"
  local out=/dev/null
  [[ "$TRACE" == 1 ]] && out=/dev/stdout
  if ! "$preview/bin/zelvo-host" --root "$preview" --app "$preview/SysApps/messagecenter/libmessagecenter.so" \
      --app-id 1001 --script "$script" >"$out"; then
    echo "The headless preview failed; run it again with --trace to see its transcript." >&2
    exit 1
  fi
  echo "No display: the message center was drawn headless (your messages stay unread) into"
  for tab in widget dynamic share myshare system; do echo "  $shots/$tab.png"; done
}

TRACE=0
HOST_ARGS=()
for arg in "$@"; do
  [[ "$arg" == --trace ]] && TRACE=1
  HOST_ARGS+=("$arg")
done

build_quietly
# A demo world and push store, the first time.
if [[ ! -e "$ZELVO_ROOT/Data/pushstore.db" || ! -e "$ZELVO_ROOT/Data/world.db" ]]; then
  "$ZELVO_ROOT/bin/pushctl" --root "$ZELVO_ROOT" seed-demo >/dev/null
  echo "Seeded a demo world and push store in $ZELVO_ROOT/Data."
fi

start_notice_server
if [[ -n "${DISPLAY:-}" ]] && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }; then
  open_window
else
  preview_headless
fi
