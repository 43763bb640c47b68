#!/usr/bin/env bash
# The screenshot tour against a real service writes every one of its pictures; its suggest steps pick from
# a photo library of the demo catalogue's screenshots.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
"$SOURCE_DIR/scripts/copy-sample-photos" "$WORK/service" "$WORK/photos" 6
# Given relative to the working folder, as ./run gives it.
cd "$WORK"
"$1/worldkeys" --headless --service "$SERVICE_URL" --photos photos --tour "$WORK/tour"
count=$(ls "$WORK/tour"/*.png | wc -l)
echo "tour wrote $count pictures"
[ "$count" -ge 32 ]
