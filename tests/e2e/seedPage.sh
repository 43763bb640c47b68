#!/usr/bin/env bash
# Runs seedPage.script, then checks what reached the service's store: one vote of four stars, and no
# favourite left after the add and the remove.
# usage: seedPage.sh BUILD_DIR SCRIPT
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
"$1/worldkeys" --headless --service "$SERVICE_URL" --documents "$WORK/documents" --script "$2"
store="$WORK/service/store.sqlite"
votes=$(sqlite3 "$store" "SELECT COUNT(*) || ' ' || COALESCE(MAX(stars), 0) FROM votes")
favourites=$(sqlite3 "$store" "SELECT COUNT(*) FROM favourites")
echo "votes: $votes, favourites: $favourites"
[ "$votes" = "1 4" ] && [ "$favourites" = "0" ] && [ -z "$(tr -d '\n' <"$WORK/documents/favs.txt")" ]
