#!/usr/bin/env bash
# Runs scenarios of tests/e2e against the built program as a user meets it: a private X
# display with a window manager, a D-Bus session and the accessibility bus; the program
# driven by real key presses and clicks (XTest), read back over the bus and in screenshots.
#
#   tests/e2e/run.sh PROGRAM MKDATA SCENARIOS.py [SCENARIO ...]
#
# QUILLORY_E2E_KEEP=DIR keeps every scenario's folder (screenshots, program.log) in DIR.
# Several runs may go at once: each display takes a number no other uses (-displayfd).
set -eu
if [ -z "${QUILLORY_E2E_INSIDE:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  if [ -n "${QUILLORY_E2E_KEEP:-}" ]; then
    mkdir -p "$QUILLORY_E2E_KEEP"; work=$(mktemp -d "$QUILLORY_E2E_KEEP/run-XXXXXX")
  else
    work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
  fi
  rc=0
  QUILLORY_E2E_INSIDE="$work" HERE="$here" dbus-run-session -- "$0" "$@" \
    2> >(grep -v -e '^dbus-daemon' -e 'Activating service' -e 'Successfully activated' >&2) \
    || rc=$?
  exit $rc
fi
work=$QUILLORY_E2E_INSIDE
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
# The accessibility bus and its registry answer before the program starts, or neither the
# program nor the user's reading of it joins them (a reader that cannot is aborted).
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 &&
    /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' \
      >/dev/null 2>&1 && break
  sleep 0.2
done
# The program's first window must come up under the window manager, or nothing focuses it:
# wait until openbox has taken the screen (its check window on the root), and start it
# again should it not have.
wm=
for attempt in 1 2 3; do
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
    sleep 0.1
  done
  echo "e2e: openbox did not take the screen (try $attempt)" >&2
  kill "$wm" 2>/dev/null || true
done
exe=$1 mkdata=$2 scenarios=$3
shift 3
rc=0
PYTHONPATH="$HERE" /usr/bin/python3 "$scenarios" "$exe" "$mkdata" "$work" "$@" || rc=$?
kill "$wm" "$bus" "$xvfb" 2>/dev/null || true
exit $rc
