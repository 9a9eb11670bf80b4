#!/bin/sh
# Replays a target that points the XDG folders at its scratch folder, with a relative TMPDIR and the
# XDG variables unset, as a user might start it. The programs' path code ignores a relative XDG folder
# and falls back on $HOME: the target must keep out of it either way. HOME is a folder of ours holding
# the user's preferences file; afterwards every file in it must be as it was.
# Usage: replay-keeps-home.sh <command that replays the corpus>...
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
config=$home/.config/corvane-control-deck
mkdir -p "$config" "$home/.local/state/corvane-control-deck" "$work/run/tmp"
printf '[Panel]\nCorvaneDeckLogDest=console\n' >"$config/corvane-control-deck.conf"
printf 'state\n' >"$home/.local/state/corvane-control-deck/kept"

snapshot() {
    (cd "$home" && find . -printf '%y %p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
before=$(snapshot)
status=0
(cd "$work/run" && env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$home" TMPDIR=tmp "$@") || status=$?
after=$(snapshot)
if [ "$before" != "$after" ]; then
    echo "the replay changed the user's folders:"
    printf '%s\n' "$before" >"$work/before"
    printf '%s\n' "$after" >"$work/after"
    diff "$work/before" "$work/after" || true
    exit 1
fi
exit $status
