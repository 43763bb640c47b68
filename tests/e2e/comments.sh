#!/usr/bin/env bash
# Runs comments.script, then checks what reached the service's store (the two comments under the new
# nickname, byte for byte) and the mail left in the outbox: a MIME message with the seed's two
# screenshots attached as JPEG pictures.
# usage: comments.sh BUILD_DIR SCRIPT
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
"$1/worldkeys" --headless --service "$SERVICE_URL" --documents "$WORK/documents" --script "$2"
store="$WORK/service/store.sqlite"
comments=$(sqlite3 "$store" "SELECT message FROM comments WHERE nickname = 'Miner42Fan' ORDER BY id")
expected=$'Big & bold? yes=100% +1\n@Quartz, agreed, great caves'
echo "comments: $comments"
[ "$comments" = "$expected" ]

mails=("$WORK/documents/Outbox/"*.eml)
[ "${#mails[@]}" -eq 1 ] && [ -f "${mails[0]}" ]
mail=${mails[0]}
grep -q '^MIME-Version: 1.0' "$mail"
grep -q '^Subject: Stonebound Seed' "$mail"
grep -q 'Content-Type: multipart/mixed' "$mail"
grep -q 'Content-Type: text/html' "$mail"
pictures=$(grep -c '^Content-Type: image/jpeg' "$mail")
echo "attached pictures: $pictures"
[ "$pictures" -eq 2 ]
grep -q 'filename="PC-.*2\.jpg"' "$mail"
# The first attachment decodes to a JPEG picture.
first=$(awk '/^Content-Type: image\/jpeg/{inside=1; next} inside && /^\r?$/{body=1; next}
             inside && body{print; exit}' "$mail" | tr -d '\r' | base64 -d | od -An -tx1 -N3 | tr -d ' \n')
echo "first attachment starts with: $first"
[ "$first" = "ffd8ff" ]
