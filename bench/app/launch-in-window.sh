#!/bin/bash
# A warm launch of the app as a user makes it: the process started, its window opened, the probe, the
# database check and the status asked of a real service on loopback, until the featured list is on show;
# beside it two floors: curl and sqlite3 doing the same requests and the list's first page, and
# window_floor, a process that opens the same window, presents one picture and exits. Each launch runs as a
# user's does, on the wall clock, and ends once the list is shown (--time-launch). Two times come of it:
# process start to the featured list's first frame presented (the app prints the wall clock then), and
# process start to exit, that frame plus the teardown, as the window floor's is. Without a display it runs
# itself again under xvfb-run. Given a second build (an earlier version, for a before and after), its app is launched in
# turn with the first one's, against the same service, and timed the same way.
#
#   bench/app/launch-in-window.sh [BUILD_DIR] [LAUNCHES] [OTHER_BUILD_DIR]   (default build-bench, 9)
set -euo pipefail
build=${1:-build-bench}
launches=${2:-9}
other=${3:-}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x1024x24" "$0" "$build" "$launches" $other
fi

work=$(mktemp -d)
service=
cleanup() {
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/seedservice" --data "$work/service" --demo --seeds-per-platform 10000 --port 0 --quiet >"$work/service.log" 2>&1 &
service=$!
url=
for _ in $(seq 1800); do
  url=$(sed -n 's/^seedservice listening on \(http[^ ]*\).*/\1/p' "$work/service.log" | head -n 1)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "the seed service did not start"; exit 1; }

documents="$work/documents"
launch() { "$1/worldkeys" --service "$url" --documents "$documents" --time-launch 2>/dev/null; }
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Appends one launch of BUILD's app to the times named NAME.
timeLaunch() {
  local start said shown
  start=$(now)
  said=$(launch "$1") || { echo "the featured list did not show"; exit 1; }
  echo $((($(now) - start) / 1000)) >>"$work/$2.exit.us"
  # SECONDS.NANOSECONDS, nine digits after the point: the digits alone are nanoseconds, as date +%s%N.
  shown=$(sed -n 's/^first screen shown: \([0-9]*\)\.\([0-9]\{9\}\)$/\1\2/p' <<<"$said")
  [ -n "$shown" ] || { echo "$1/worldkeys did not say when the featured list was shown"; exit 1; }
  echo $(((shown - start) / 1000)) >>"$work/$2.shown.us"
}

# The first launch fetches the database; the ones after it find it in place, as every later start does.
launch "$build" >/dev/null || { echo "the featured list did not show"; exit 1; }
for _ in $(seq "$launches"); do
  timeLaunch "$build" app
  [ -z "$other" ] || timeLaunch "$other" other
done

for _ in $(seq "$launches"); do
  start=$(now)
  curl -s -o /dev/null "${url}ping"
  curl -s -z "$documents/db.sqlite" -o "$work/db.sqlite" "${url}db.sqlite"
  curl -s -o /dev/null "${url}seedscript.php?checkStat=Y&udid=0123456789abcdef"
  sqlite3 "$documents/db.sqlite" "SELECT * FROM PC ORDER BY id DESC LIMIT 25" >/dev/null
  echo $((($(now) - start) / 1000))
done >"$work/floor.us"

picture="$build/app-resources/backgrounds/appBackground@2x.png"
for _ in $(seq "$launches"); do
  start=$(now)
  "$build/window_floor" "$picture" || { echo "the window floor could not draw"; exit 1; }
  echo $((($(now) - start) / 1000))
done >"$work/window.us"

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
spread() { echo "median $(ms "$(median <"$1")") ms, range $(ms "$(sort -n "$1" | head -1)") to $(ms "$(sort -n "$1" | tail -1)") ms"; }
report() {
  echo "$1: warm launch in a window to the featured list's first frame, $launches launches:" \
    "$(spread "$work/$2.shown.us") (goal 150 ms)"
  echo "$1: the same launches to exit: $(spread "$work/$2.exit.us")"
}
report "$build" app
[ -z "$other" ] || report "$other" other
echo "curl + sqlite3 floor (ping, database check, status, first page): median $(ms "$(median <"$work/floor.us")") ms"
echo "window floor (process start, the window, one picture presented, exit): median $(ms "$(median <"$work/window.us")") ms"
