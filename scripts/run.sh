#!/usr/bin/env bash
# Builds the demo platform root and opens the message center on it.
# Extra arguments go to zelvo-host (for example --launch "mode=widget").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
zelvo_build
ZELVO_ROOT="$BUILD_DIR/zelvo"
# A demo world and push store, the first time.
if [[ ! -e "$ZELVO_ROOT/Data/pushstore.db" || ! -e "$ZELVO_ROOT/Data/world.db" ]]; then
  "$ZELVO_ROOT/bin/pushctl" --root "$ZELVO_ROOT" seed-demo
fi
exec "$ZELVO_ROOT/bin/zelvo-host" \
  --app "$ZELVO_ROOT/SysApps/messagecenter/libmessagecenter.so" \
  --app-id 1001 --launch "mode=app" --trace "$@"
