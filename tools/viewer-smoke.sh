#!/bin/sh
# Runs in an X session (tools/package.sh starts it under xvfb-run): starts openbox, then the
# viewer with the command given, waits until its main window is shown, and closes it as a user
# does (the window manager's close). Fails unless the viewer comes up within 30 s and then exits
# on its own, with status 0, within 20 s. With TOVIX_SCREENSHOT set, the screen is saved there
# (ImageMagick's import) before the close.
set -eu
title="Ulmar's Tovix"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
i=0
until wmctrl -m >/dev/null 2>&1; do
  i=$((i + 1)); [ "$i" -le 100 ] || { echo "viewer-smoke: openbox did not start" >&2; exit 1; }
  sleep 0.1
done

# The viewer runs in a subshell that notes its process id and, once it has ended, its status.
run=$(mktemp -d)
trap 'kill "$wm" 2>/dev/null || true; rm -rf "$run"' EXIT
("$@" & echo $! >"$run/pid"; status=0; wait $! || status=$?; echo "$status" >"$run/status") &
until [ -s "$run/pid" ]; do sleep 0.1; done
app=$(cat "$run/pid")
ended() { [ -s "$run/status" ]; }

i=0
until wmctrl -l 2>/dev/null | grep -q "$title"; do
  if ended; then
    echo "viewer-smoke: $* ended with status $(cat "$run/status") before showing its window" >&2
    exit 1
  fi
  i=$((i + 1))
  if [ "$i" -gt 300 ]; then
    kill "$app"
    echo "viewer-smoke: no window \"$title\" within 30 s" >&2
    exit 1
  fi
  sleep 0.1
done
wmctrl -l
sleep 1
if [ -n "${TOVIX_SCREENSHOT:-}" ]; then import -window root "$TOVIX_SCREENSHOT"; fi

wmctrl -c "$title"
i=0
until ended; do
  i=$((i + 1))
  if [ "$i" -gt 200 ]; then
    kill "$app"
    echo "viewer-smoke: the viewer did not exit within 20 s of the close" >&2
    exit 1
  fi
  sleep 0.1
done
status=$(cat "$run/status")
[ "$status" = 0 ] || { echo "viewer-smoke: the viewer exited with status $status" >&2; exit 1; }
echo "viewer-smoke: the viewer came up and exited cleanly"
