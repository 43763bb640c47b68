#!/usr/bin/env bash
# Seed links against a real service: --open in either form shows that seed's page after start-up and back
# leads to its platform's featured list; the service's share page carries the preview tags a chat program
# reads, and a seed that is not there answers 404.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
docs="$WORK/documents"
q() { sqlite3 -separator $'\t' "$docs/db.sqlite" "$1"; }

printf 'until-text "Sort by:" 15000\n' >"$WORK/first.script"
"$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --script "$WORK/first.script"

# An iOS seed, so the page can only be right if the link chose the platform.
IFS=$'\t' read -r id seed header < <(q "SELECT id, seed, header FROM iOS ORDER BY id LIMIT 1")
newest_ios=$(q "SELECT seed FROM iOS WHERE version IN (SELECT version FROM Versions WHERE platform = 'iOS'
    AND latest = 1) ORDER BY id DESC LIMIT 1")
cat >"$WORK/open.script" <<SCRIPT
until-text "Seed:" 15000
wait 800
expect-text "$seed"
tap 30,42
until-text "Sort by:" 5000
wait 800
expect-text "$newest_ios"
SCRIPT
for link in "worldkeys://seed/iOS/$id" "${SERVICE_URL}s/iOS/$id"; do
  "$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --open "$link" --script "$WORK/open.script"
done

# A link that is not one is refused before anything starts.
if "$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --open "worldkeys://seed/Wii/1" \
  --script "$WORK/first.script" 2>"$WORK/refused.txt"; then
  echo "a link to no platform was taken" >&2
  exit 1
fi
grep -q "is not a seed's link" "$WORK/refused.txt"

page=$(curl -fsS "${SERVICE_URL}s/iOS/$id")
escaped_header=$(printf '%s' "$header" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g; s/'"'"'/\&#39;/g')
grep -qF "<meta property=\"og:title\" content=\"$escaped_header\">" <<<"$page"
grep -qF "<meta property=\"og:description\" content=\"Seed " <<<"$page"
grep -qF "<meta property=\"og:image\" content=\"http://" <<<"$page"
grep -qF "worldkeys://seed/iOS/$id" <<<"$page"
image=$(sed -n 's/.*og:image" content="\([^"]*\)".*/\1/p' <<<"$page")
[ "$(curl -fsS -o /dev/null -w '%{content_type}' "$image")" = "image/jpeg" ]
[ "$(curl -sS -o /dev/null -w '%{http_code}' "${SERVICE_URL}s/iOS/999999999")" = 404 ]
echo "links: the page opened from both forms and the share page reads back"
