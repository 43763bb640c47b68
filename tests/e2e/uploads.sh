#!/usr/bin/env bash
# The user-uploads list against a real service: listed newest first, paged, sorted by ratings, narrowed by
# a category and one opened; every request it sent was one the service's fragment grammar accepts.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
store="$WORK/service/store.sqlite"

# Sixty more approved PC uploads of a current version beside the demo's few, so the list has pages:
# e2e01 to e2e30 are caves, the rest plains; e2e45 alone has votes, all of five stars.
# The service may be writing meanwhile: wait for its lock rather than fail at once.
{ echo ".timeout 10000"; for n in $(seq -w 1 60); do
  if [ "$n" -le 30 ]; then words="A deep cave"; else words="A wide plain"; fi
  if [ "$n" = 45 ]; then votes=40; stars=200; else votes=0; stars=0; fi
  echo "INSERT INTO uploads(platform, seed, user, directions, filename, header, pictures, votes, stars, version,
        date, status, udid) VALUES ('PC', 'e2e$n', 'tester', '$words', 'e2e$n', 'Upload $n', 0, $votes, $stars,
        '1.9', '2026-12-20', 'approved', 'e2e');"
done; } | sqlite3 "$store"

cat >"$WORK/uploads.script" <<'SCRIPT'
until-text "Sort by:" 15000
tap 190,42
until-text "e2e60" 5000
until-idle 5000
expect-order "Sort by:" "New" "Ratings" "e2e60" "e2e59"
drag-until "Load more" 160,400 -> 160,60 60
until-idle 5000
tap "Load more"
until-idle 5000
drag-until "e2e01" 160,400 -> 160,60 60
expect-no-text "Load more"
tap "Ratings"
until-text "e2e45" 5000
until-idle 5000
expect-order "Sort by:" "e2e45"
tap 26,42
until-text "Caves" 5000
until-idle 5000
expect-no-text "Favorites"
tap "Caves"
tap 31,42
until-text "e2e30" 5000
expect-order "Sort by:" "e2e30" "e2e29"
expect-no-text "e2e60"
until-idle 5000
tap "e2e29"
until-text "Seed:" 10000
expect-no-text "Sort by:"
expect-text "e2e29"
SCRIPT
"$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$WORK/documents" --script "$WORK/uploads.script"

# The service answers a fragment outside its grammar with 400.
grep -c '^/seedscript.php 200' "$WORK/service.log" >/dev/null
if grep -q '^/seedscript.php 400' "$WORK/service.log"; then
  echo "the service refused a request:"; grep '^/seedscript.php' "$WORK/service.log"; exit 1
fi
echo "uploads: listed, paged, sorted, narrowed and opened; the service took every request"
