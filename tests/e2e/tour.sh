#!/usr/bin/env bash
# The screenshot tour against a real service writes every one of its pictures.
set -euo pipefail
"$1/worldkeys" --headless --service "$SERVICE_URL" --tour "$WORK/tour"
count=$(ls "$WORK/tour"/*.png | wc -l)
echo "tour wrote $count pictures"
[ "$count" -ge 17 ]
