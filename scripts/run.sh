#!/usr/bin/env bash
# Builds the demo platform root and opens the message center on it: a real
# window when a display is available, otherwise the main window's tabs drawn
# headless into PNG files whose paths are printed.
# Extra arguments go to zelvo-host in window mode (for example --launch "mode=widget").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zelvo_build
ZELVO_ROOT="$BUILD_DIR/zelvo"
APP="$ZELVO_ROOT/SysApps/messagecenter/libmessagecenter.so"
HOST="$ZELVO_ROOT/bin/zelvo-host"

# A demo world and push store, the first time.
if [[ ! -e "$ZELVO_ROOT/Data/pushstore.db" || ! -e "$ZELVO_ROOT/Data/world.db" ]]; then
  "$ZELVO_ROOT/bin/pushctl" --root "$ZELVO_ROOT" seed-demo
fi

# The notice server, when there is a session bus: it leaves the name alone when
# another program owns it (zelvo-notifyd --replace takes it) and stops with run.
NOTIFYD_PID=
if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  "$ZELVO_ROOT/bin/zelvo-notifyd" --root "$ZELVO_ROOT" ${ZELVO_NOTIFYD_ARGS:-} &
  NOTIFYD_PID=$!
  trap '[[ -n "$NOTIFYD_PID" ]] && kill "$NOTIFYD_PID" 2>/dev/null' EXIT
fi

if [[ -n "${DISPLAY:-}" ]] && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }; then
  echo "Opening the message center on $DISPLAY (close its window, or press Ctrl-C, to stop)." >&2
  GFKIT_BACKEND=sdl ZELVO_DESKAIDE_WINDOWS=1 ZELVO_PLATFORM_WINDOWS=1 "$HOST" --root "$ZELVO_ROOT" --app "$APP" --app-id 1001 --launch "mode=app" --trace "$@"
  exit $?
fi

# No display: the tabs as pictures.
SHOTS="$BUILD_DIR/shots"
mkdir -p "$SHOTS"
SCRIPT=$(mktemp)
# The widget first, before the tabs mark their kinds read; it closes with the
# app's exit, so that the tabs' shots find the main window.
widget_shot() {
  echo "run 1001 \"mode=widget\""
  echo "shot $SHOTS/widget.png WidgetWin"
  echo "exit"
}
trap 'rm -f "$SCRIPT"; [[ -n "$NOTIFYD_PID" ]] && kill "$NOTIFYD_PID" 2>/dev/null' EXIT
{
  echo "startup 1001"
  widget_shot
  for tab in 1:dynamic 2:share 4:myshare 3:system; do
    echo "run 1001 \"mode=app&msgType=${tab%%:*}\""
    echo "shot $SHOTS/${tab#*:}.png"
  done
  echo "exit"
  echo "cleanup"
} > "$SCRIPT"
"$HOST" --root "$ZELVO_ROOT" --app "$APP" --app-id 1001 --script "$SCRIPT" >/dev/null || {
  echo "The headless run failed; run it with its transcript:" >&2
  echo "  $HOST --root $ZELVO_ROOT --app $APP --app-id 1001 --script $SCRIPT" >&2
  exit 1
}
echo "No display: the message center was drawn headless into"
for tab in widget dynamic share myshare system; do echo "  $SHOTS/$tab.png"; done
