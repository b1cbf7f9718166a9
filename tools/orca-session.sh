#!/usr/bin/env bash
# Runs the built program under the Orca screen reader on a private X display and prints
# what Orca would have said: each key, then what was spoken after it. It types a password
# into the logon box and takes it back (nothing of it may be spoken: the run fails if it
# is), logs on, walks
# the main window's buttons, asks for the title and the status bar, adds an item name,
# turns the program's own copies off and on and makes one, adds an entry, changes the query's kind (its total is said), opens the chart and the print
# preview, moves in the list and times Orca's flat review of the main window, from the key to its review ready.
#
#   tools/orca-session.sh [DATA_FILE]
#   QUILLORY_ORCA_LOG=orca.log tools/orca-session.sh ...   (keeps Orca's debug log)
#
# Run it from the source folder after a build (build/quillory). DATA_FILE is copied and
# never changed (it must open without a password); without one an empty file is made.
# Speech goes to Orca's debug log only, so no sound device or speech server is needed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${QUILLORY_ORCA_WORK:-}" ]; then
  need=()
  for p in orca:orca openbox:openbox Xvfb:xvfb xauth:xauth xdotool:xdotool \
           dbus-run-session:dbus /usr/libexec/at-spi-bus-launcher:at-spi2-core; do
    command -v "${p%%:*}" >/dev/null 2>&1 || need+=("${p#*:}")
  done
  if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y "${need[@]}"
  fi
  [ -x "$here/build/quillory" ] || { echo "build the program first" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/prog" "$work/prefs"
  cp "$here/build/quillory" "$work/prog/"
  if [ $# -ge 1 ]; then
    cp "$1" "$work/prog/data.hdb"
  else
    "$here/build/tools/quillory-mkdata" "$work/prog/data.hdb" >/dev/null
  fi
  # No speech server: Orca logs what it would say and goes on at once.
  printf '%s\n' 'import orca.speech' \
    'orca.speech._initSpeechServer = lambda moduleName, speechServerInfo: None' \
    > "$work/prefs/orca-customizations.py"
  QUILLORY_ORCA_WORK="$work" xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- "$0" 2>/dev/null
  # QUILLORY_ORCA_LOG=FILE keeps Orca's whole debug log.
  [ -n "${QUILLORY_ORCA_LOG:-}" ] && cp "$work/orca.log" "$QUILLORY_ORCA_LOG"
  # Keys and speech in the order they came; speech of several lines stays one, its lines
  # joined by " / ". The password typed at the logon must not be heard.
  python3 - "$work/orca.log" "$work/keys" <<'PY'
import re, sys
def secs(t):
    h, m, s = t.split(":"); return int(h) * 3600 + int(m) * 60 + float(s)
log = open(sys.argv[1], errors="replace").read()
spoken = re.findall(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*\[?\{", log, re.M | re.S)
lines = [f"{t} said: {' / '.join(s.strip() for s in text.splitlines())}" for t, text in spoken]
lines += [l.rstrip("\n") for l in open(sys.argv[2])]
print("\n".join(sorted(lines)))
said = [secs(t[:15]) for t, _ in spoken]
marks = [l.split() for l in open(sys.argv[2])]
typed = [secs(t[:15]) for t, *k in marks if k[:1] == ["password-typed"]]
logged = [secs(t[:15]) for t, *k in marks if k[:1] == ["password-gone"]]
if typed and logged:
    heard = [text for t, text in spoken if typed[0] <= secs(t[:15]) <= logged[0] + 1]
    if any(re.search(r"(?<![A-Za-z])[pw](?![A-Za-z])", h) for h in heard):
        print("FAULT: the password was spoken:", heard)
        sys.exit(3)
    print("password typed and taken back; heard:", heard)
start = [secs(t[:15]) for t, *k in marks if k and k[0] == "flat-review"]
# Entering flat review, Orca walks the window for what is on screen and clusters it into
# lines; until then it hears no key.
found = [(secs(l[:15]), l.strip()) for l in open(sys.argv[1], errors="replace")
         if "FLAT REVIEW:" in l and ("on-screen objects" in l or "clustered" in l)]
if start and found:
    ready = [t for t, _ in found if t > start[0]]
    objs = [l.split("FLAT REVIEW: ")[1] for t, l in found if t > start[0]][:1]
    if ready:
        print("flat review: %s; ready after %.0f ms" % (objs[0] if objs else "", (max(ready[:2]) - start[0]) * 1000))
else:
    print("flat review did not start")
PY
  exit $?
fi

# Inside the private display and session.
work=$QUILLORY_ORCA_WORK
key() { echo "$(date +%T.%N | cut -c1-15) key: $*" >> "$work/keys"; xdotool key "$@"; sleep "${PAUSE:-1.5}"; }
mark() { echo "$(date +%T.%N | cut -c1-15) $1" >> "$work/keys"; }
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
sleep 1
openbox >/dev/null 2>&1 &
sleep 1
# This session's own Orca: no other Orca of the user is replaced or stopped.
orca -u "$work/prefs" -d braille --debug-file="$work/orca.log" >/dev/null 2>&1 &
orca_pid=$!
sleep 5
(cd "$work/prog" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./quillory >/dev/null 2>&1 &)
sleep 4
mark password-typed
key p; key w               # a password typed: nothing of it may be spoken
key BackSpace; key BackSpace
mark password-gone
key Return                 # log on
sleep 3
key Tab; key Tab; key Tab; key Tab   # the four buttons
key Insert+KP_Enter        # the window's title
xdotool key --delay 60 Insert+KP_Enter Insert+KP_Enter; sleep 1.5   # the status bar
key alt+a                  # a new entry: the empty file has no item names yet
key Return                 # yes, to the settings' item names
key alt+a                  # a name
xdotool type --delay 200 "面粉"; sleep 1
key alt+s                  # saved
key ctrl+Tab               # the data page: its name is said
key alt+u                  # the program's own copies off, and on again
key alt+u
key alt+n                  # a copy now: its outcome is said
sleep 2
key alt+d                  # the copies' folder
key Escape                 # the settings close
key alt+a                  # a new entry: the item box, with its name
key Tab; key 1 2 period 5 0   # the amount
key alt+o                  # added
key alt+f                  # the query window, on its first date
key Up                     # the day on: the new date is said, not the closed calendar
key alt+k                  # into the empty search box: it is heard on entry
key Escape
key alt+f                  # the query window again
key Tab; key Tab; key Down # the kind: the query runs again, its total is said
key Down
key alt+g                  # the chart
key Tab
key Escape
key alt+p                  # the print preview: its buttons by Tab
sleep 2
key Tab; key Tab; key Tab
key Escape
key alt+c                  # the query window closes
key Tab; key Tab; key Tab; key Tab; key Tab   # into the list
key Down
mark flat-review
key KP_Subtract            # flat review of the window
key KP_Subtract
sleep 2
pkill -f "$work/prog/quillory" || true
# Orca writes the end of its log as it exits: it is waited for.
kill "$orca_pid" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.2; done
