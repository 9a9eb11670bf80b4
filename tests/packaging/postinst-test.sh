#!/bin/sh
# The package's postinst against a stand-in udevadm that logs its arguments and answers as the row
# says: `udevadm control --ping` succeeds only while systemd-udevd runs (udevadm(8)). The replay goes
# to the maker's devices alone, as "change" events; which devices udev selects with these arguments
# is tested against the real udevadm in the udev tests (ThePostinstReplaysExactlyTheDevicesTheRuleGivesTheUser).
# Usage: postinst-test.sh POSTINST
set -u
postinst=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/none"
cat > "$work/bin/udevadm" <<'STUB'
#!/bin/sh
echo "$*" >> "$UDEVADM_LOG"
case "$*" in
  "control --ping"*) exit "$PING_STATUS" ;;
  *) exit "$OTHER_STATUS" ;;
esac
STUB
chmod 755 "$work/bin/udevadm"

failed=0
# argument | path (bin: udevadm present, none: absent) | ping status | other status | udevadm calls, ';'-separated
while IFS='|' read -r argument path ping other expected; do
  log="$work/log"
  : > "$log"
  # Only the stand-in is on PATH: the script needs nothing but the shell and udevadm.
  UDEVADM_LOG=$log PING_STATUS=$ping OTHER_STATUS=$other PATH="$work/$path" /bin/sh "$postinst" "$argument" \
    > "$work/out" 2>&1
  status=$?
  calls=$(paste -sd ';' "$log")
  if [ "$status" != 0 ] || [ "$calls" != "$expected" ]; then
    echo "postinst $argument ($path, ping $ping, others $other): status $status, calls '$calls', expected '$expected'" >&2
    cat "$work/out" >&2
    failed=1
  fi
done <<'ROWS'
configure|bin|0|0|control --ping;control --reload;trigger --action=change --subsystem-match=firewire --attr-match=vendor=0x0c0a7e;trigger --action=change --subsystem-match=firewire --attr-nomatch=vendor --attr-match=guid=0x??0a7e01000[36]????
configure|bin|1|0|control --ping
configure|none|0|0|
configure|bin|0|1|control --ping;control --reload;trigger --action=change --subsystem-match=firewire --attr-match=vendor=0x0c0a7e;trigger --action=change --subsystem-match=firewire --attr-nomatch=vendor --attr-match=guid=0x??0a7e01000[36]????
abort-upgrade|bin|0|0|
abort-remove|bin|0|0|
ROWS
exit "$failed"
