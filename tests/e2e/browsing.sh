#!/usr/bin/env bash
# The browsing screens against a real service: two categories narrow the featured list, the favourites of
# two platforms are listed and one is removed from the service's store too, and the older versions open
# its newest seed's page. The values to look for are read from the catalogue the app downloaded.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
docs="$WORK/documents"
app() { "$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --script "$1"; }
q() { sqlite3 -separator $'\t' "$docs/db.sqlite" "$1"; }

# A first run leaves the device's id and the catalogue in the documents folder.
printf 'until-text "Sort by:" 15000\n' >"$WORK/first.script"
app "$WORK/first.script"
udid=$(cat "$docs/device-id.txt")

current="version IN (SELECT version FROM Versions WHERE platform = 'PC' AND latest = 1)"
chosen="(categories LIKE '%Caves%' OR categories LIKE '%Deserts%')"
newest_chosen=$(q "SELECT seed FROM PC WHERE $current AND $chosen ORDER BY id DESC LIMIT 1")
newest_other=$(q "SELECT seed FROM PC WHERE $current AND NOT $chosen ORDER BY id DESC LIMIT 1")
newest_older=$(q "SELECT seed FROM PC WHERE NOT $current ORDER BY id DESC LIMIT 1")

# One favourite on PC and one on iOS, known to the service as this device's.
: >"$docs/favs.txt"
for platform in PC iOS; do
  IFS=$'\t' read -r id version header seed < <(q "SELECT id, version, header, seed FROM \"$platform\"
      WHERE version IN (SELECT version FROM Versions WHERE platform = '$platform' AND latest = 1)
      ORDER BY id DESC LIMIT 1")
  curl -fsS "${SERVICE_URL}seedscript.php?addFav=Yes&which=$id&platform=$platform&udid=$udid&version=$version" >/dev/null
  printf 'P:%s_V:%s_I:%s_H:%s_S:%s_\n' "$platform" "$version" "$id" "$header" "$seed" >>"$docs/favs.txt"
  eval "seed_$platform=\$seed"
done
favourites() { sqlite3 "$WORK/service/store.sqlite" "SELECT platform FROM favourites WHERE udid = '$udid' ORDER BY platform"; }
[ "$(favourites | tr '\n' ' ')" = "PC iOS " ] || { echo "the service holds: $(favourites)"; exit 1; }

cat >"$WORK/browsing.script" <<SCRIPT
until-text "Sort by:" 15000
expect-text "$newest_other"
tap 26,42
until-text "Categories" 3000
until-idle 5000
tap "Caves"
tap "Deserts"
tap 31,42
until-idle 5000
expect-order "Sort by:" "$newest_chosen"
expect-no-text "$newest_other"
tap 26,42
until-text "Favorites" 3000
until-idle 5000
tap "Favorites"
until-idle 5000
expect-order "Favorites" "$seed_iOS" "$seed_PC"
drag 230,89 -> 110,89
until-idle 5000
tap 280,89
alert-press "Yes"
until-idle 5000
expect-no-text "$seed_iOS"
expect-text "$seed_PC"
tap 31,42
until-text "Older versions" 5000
until-idle 5000
tap "Older versions"
until-text "$newest_older" 5000
until-idle 5000
expect-order "Older versions" "$newest_older"
tap "$newest_older"
until-text "Seed:" 10000
expect-text "$newest_older"
SCRIPT
app "$WORK/browsing.script"

[ "$(favourites)" = "PC" ] || { echo "after the removal the service holds: $(favourites)"; exit 1; }
grep -q "_I:" "$docs/favs.txt" && ! grep -q "^P:iOS" "$docs/favs.txt"
echo "browsing: categories narrowed the list, the iOS favourite went from the file and the service"
