#!/usr/bin/env bash
# A favourite on a trip without a connection, against a real service: a first run sees a seed's page, which
# keeps its screenshots, and makes it a favourite; with the service stopped, a second run opens the
# favourites and that page with the screenshots it kept, its rating and comments saying they need a
# connection.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
docs="$WORK/documents"
app() { "$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --script "$1"; }

cat >"$WORK/online.script" <<'SCRIPT'
until-text "Sort by:" 15000
tap 160,140
until-text "Seed:" 10000
until-idle 5000
expect-text "1/2"
tap 292,42
until-text "Seed added to favourites" 5000
alert-press "Ok"
SCRIPT
app "$WORK/online.script"
seed=$(sed -n 's/.*_S:\(.*\)_$/\1/p' "$docs/favs.txt")
kept=$(ls "$docs" | grep -c '^PC-.*\.jpg$')
echo "favourite: $seed, screenshots kept: $kept"
[ -n "$seed" ] && [ "$kept" -eq 2 ]

kill "$SERVICE_PID"
for _ in $(seq 1 100); do
  curl -fsS "${SERVICE_URL}ping" >/dev/null 2>&1 || break
  sleep 0.1
done
! curl -fsS "${SERVICE_URL}ping" >/dev/null 2>&1

cat >"$WORK/offline.script" <<SCRIPT
until-text "Internet connection required" 15000
alert-press "Ok"
until-text "Sort by:" 5000
until-idle 5000
tap 26,42
until-text "Favorites" 3000
until-idle 5000
tap "Favorites"
until-idle 5000
expect-text "$seed"
tap "$seed"
until-text "Seed:" 5000
until-idle 5000
expect-text "1/2"
expect-no-text "Fetching images.."
until-text "Rating needs a connection" 5000
drag 160,400 -> 160,250
until-idle 5000
until-text "Comments need a connection" 5000
expect-no-text "Loading comments.."
SCRIPT
app "$WORK/offline.script"
# Read from the documents folder, where they stay.
[ "$(ls "$docs" | grep -c '^PC-.*\.jpg$')" -eq 2 ]
