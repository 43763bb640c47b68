#!/usr/bin/env bash
# The suggest form against a real seed service: a user fills it in, picks two screenshots from the photo
# library folder, sees "Available" and submits. The upload waits in the service's store with both pictures
# as 640 x 424 JPEGs until it is approved, and then the user-uploads list holds it.
# usage (under withSeedService.sh): suggest.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
store="$WORK/service/store.sqlite"
seed="E2E Canyon 42"

# Two of the demo catalogue's painted screenshots make the photo library.
"$SOURCE_DIR/scripts/copy-sample-photos" "$WORK/service" "$WORK/photos" 2

# The picker's first two thumbnails sit at (41, 105) and (120, 105); slot 2 is at (283, 117).
cat >"$WORK/suggest.script" <<SCRIPT
until-text "Sort by:" 15000
tap 295,42
until-text "Suggest seed" 3000
until-idle 5000
tap "Enter your name"
type "Eve Tester"
key return
until-idle 5000
tap "Enter seed id"
type "$seed"
key return
until-idle 5000
tap "PC 1.9"
until-text "Available" 5000
tap 127,131
until-text "Photos" 3000
until-idle 5000
tap 41,105
until-idle 5000
tap 283,117
tap 127,131
until-text "Photos" 3000
until-idle 5000
tap 120,105
until-idle 5000
expect-no-text "Add screenshot 2"
tap 287,451
until-text "Reminder" 3000
alert-press "Ok"
until-text "Submitting" 3000
until-text "Upload completed" 10000
alert-press "Ok"
until-text "Sort by:" 3000
SCRIPT

"$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$WORK/documents" --photos "$WORK/photos" \
  --script "$WORK/suggest.script"

row=$(sqlite3 -separator '|' "$store" \
  "SELECT id, status, pictures, user, version, platform FROM uploads WHERE seed = '$seed'")
echo "stored upload: $row"
IFS='|' read -r id status pictures user version platform <<<"$row"
[ "$status" = "pending" ] || { echo "expected a pending upload, got '$status'" >&2; exit 1; }
[ "$pictures" = 2 ] && [ "$user" = "Eve Tester" ] && [ "$version" = "1.9" ] && [ "$platform" = "PC" ] \
  || { echo "the upload's fields are not what was typed" >&2; exit 1; }
# Pending pictures wait outside the served tree, in the upload's own folder.
shots=$(find "$WORK/service/pending/$id" -name '*.jpg' | sort)
[ "$(echo "$shots" | grep -c .)" -eq 2 ] || { echo "expected 2 pictures, found: $shots" >&2; exit 1; }
for shot in $shots; do
  file "$shot" | grep -q 'JPEG image data.*640x424' || { file "$shot"; echo "not a 640 x 424 JPEG" >&2; exit 1; }
done

list="${SERVICE_URL}seedscript.php?getUserUploads=Yes&platform=PC&sqlQuery=WHERE%20version%3D%271.9%27%20AND%20status%3D%27approved%27%20ORDER%20BY%20id%20DESC&start=0&pop=200"
# Answers are read whole: `curl | grep -q` fails whenever grep stops reading before curl is done.
listed() { [[ $(curl -fsS "$list") == *"$seed"* ]]; }
if listed; then
  echo "the upload is listed before it was approved" >&2
  exit 1
fi
"$build/seedservice" approve "$id" --data "$WORK/service"
# A running service sees the approval within a moment.
for _ in $(seq 1 100); do
  if listed; then
    echo "approved upload $id is listed"
    served=$(find "$WORK/service/seeds/user_uploads" -name "*_u${id}_*.jpg" | wc -l)
    [ "$served" -eq 2 ] || { echo "expected its 2 pictures served, found $served" >&2; exit 1; }
    exit 0
  fi
  sleep 0.1
done
echo "the approved upload is not listed" >&2
exit 1
