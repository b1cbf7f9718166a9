#!/usr/bin/env bash
# Runs walk.py against the built program on a private X display with its own D-Bus
# session and accessibility bus, on an empty data file in a folder of its own.
#
#   tests/atspi/walk.sh PROGRAM [MKDATA]
set -eu
if [ -z "${QUILLORY_WALK_INSIDE:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$1" "$work/quillory"
  "${2:-$(dirname "$1")/tools/quillory-mkdata}" "$work/data.hdb" >/dev/null
  QUILLORY_WALK_INSIDE="$work" HERE="$here" \
    xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" 2> >(grep -v '^dbus-daemon' >&2)
  exit $?
fi

work=$QUILLORY_WALK_INSIDE
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
sleep 1
openbox >/dev/null 2>&1 &
sleep 1
(cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb ./quillory \
   >"$work/program.log" 2>&1 &)
rc=0
/usr/bin/python3 "$HERE/walk.py" || rc=$?
pkill -f "$work/quillory" || true
exit $rc
