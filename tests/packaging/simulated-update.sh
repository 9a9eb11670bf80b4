#!/usr/bin/env bash
# An installed updater started with --simulate updates the simulated unit to the end, though no image
# lies where it is installed: on a display of its own and with a scratch home, its Update button is
# clicked as a user would, the unit's kept firmware version must become the simulated image's, the
# restart question must show (both titled as the simulated unit's), and a SIGTERM then dismisses it and
# ends the updater with status 0.
# Usage: simulated-update.sh UPDATER   (needs xvfb-run and xdotool)
set -euo pipefail
fail() { echo "simulated update: $*" >&2; exit 1; }

if [ "${1:-}" != --on-display ]; then
  [ $# = 1 ] || fail "usage: $0 UPDATER"
  { [ -f "$1" ] && [ -x "$1" ]; } || fail "$1 is not a program"
  updater=$(realpath "$1")
  # The version of the images the simulated world makes: what the unit must end at.
  header="$(dirname "$0")/../../protocol/FirmwareImageLayout.h"
  version=$(sed -n 's/.*kSimulatorImageVersion = 0x\([0-9A-Fa-f]\{8\}\);.*/\1/p' "$header" | tr A-F a-f)
  [ -n "$version" ] || fail "no kSimulatorImageVersion in $header"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$updater" "$version"
fi
updater=$2
version=$3
started=$SECONDS

scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The built-in simulated world (one unit), and no session of the caller's to reach.
unset CORVANE_SIM DBUS_SESSION_BUS_ADDRESS

output="$scratch/updater.out"
"$updater" --simulate >"$output" 2>&1 &
pid=$!

# What the updater said, with why the check failed.
stop() {
  echo "simulated update: $*" >&2
  if ! kill -0 "$pid" 2>/dev/null; then
    local status=0
    wait "$pid" || status=$?
    pid=
    echo "simulated update: the updater had ended, with status $status" >&2
  fi
  echo "--- the updater's output:" >&2
  cat "$output" >&2
  exit 1
}

# Polls `condition` every 0.5 s for up to `seconds`; fails early once the updater has ended.
poll() {
  local seconds=$1
  shift
  local tries=$((seconds * 2))
  while ! "$@"; do
    kill -0 "$pid" 2>/dev/null || return 1
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.5
  done
}

window=
find_window() { window=$(xdotool search --onlyvisible --name '^Corvane Deck Updater \(simulated unit\)$' | head -n 1) && [ -n "$window" ]; }
poll 30 find_window || stop "the updater's window did not show"

# Update is the bottom right button, inside the window's 16-pixel margin.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 24)) $((HEIGHT - 24)) click 1

unit_version() { cat "$XDG_STATE_HOME"/corvane-control-deck/sim/unit-*/firmware-version 2>/dev/null; }
updated() { [ "$(unit_version)" = "$version" ]; }
poll 120 updated \
  || stop "the simulated unit's firmware did not become version $version (it is: $(unit_version || echo none))"

# An update that ends well asks to restart; a failed one offers to save its log instead.
question() { xdotool search --onlyvisible --name '^Firmware Update \(simulated unit\)$' >/dev/null; }
poll 60 question || stop "the updater did not ask to restart after the update"

kill -TERM "$pid"
ended() { ! kill -0 "$pid" 2>/dev/null; }
poll 20 ended || true
ended || stop "the updater did not end within 20 s of SIGTERM"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || stop "the updater ended with status $status"
echo "simulated update: version $version, $((SECONDS - started)) s"
