#!/bin/sh
# Runs in an X session (tools/package.sh starts it under xvfb-run): starts openbox, then the
# viewer with the command given, waits until its main window is shown, and closes it as a user
# does (the window manager's close). Fails unless the viewer comes up within 30 s and then exits
# on its own, with status 0, within 20 s. With TOVIX_SCREENSHOT set, the screen is saved there
# (ImageMagick's import) before the close.
set -eu
title="Ulmar's Tovix"
fail() { echo "viewer-smoke: $*" >&2; exit 1; }

# Runs the command after SECONDS until it succeeds, for at most SECONDS seconds.
within() {
  deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

run=$(mktemp -d)
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; rm -rf "$run"' EXIT
within 10 wmctrl -m >/dev/null 2>&1 || fail "openbox did not start"

# The viewer runs in a subshell that notes its process id and, once it has ended, its status.
("$@" & echo $! >"$run/pid"; status=0; wait $! || status=$?; echo "$status" >"$run/status") &
within 10 test -s "$run/pid" || fail "$* did not start"
app=$(cat "$run/pid")
ended() { test -s "$run/status"; }
shown() { wmctrl -l 2>/dev/null | grep -q "$title"; }
shown_or_ended() { shown || ended; }

within 30 shown_or_ended || { kill "$app"; fail "no window \"$title\" within 30 s"; }
! ended || fail "$* ended with status $(cat "$run/status") before showing its window"
wmctrl -l
sleep 1
if [ -n "${TOVIX_SCREENSHOT:-}" ]; then import -window root "$TOVIX_SCREENSHOT"; fi

wmctrl -c "$title"
within 20 ended || { kill "$app"; fail "the viewer did not exit within 20 s of the close"; }
status=$(cat "$run/status")
[ "$status" = 0 ] || fail "the viewer exited with status $status"
echo "viewer-smoke: the viewer came up and exited cleanly"
