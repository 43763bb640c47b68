#!/usr/bin/env bash
# Publishes a news item on the running service, runs the More menu script and checks that the mail to a
# friend reached the outbox.
# usage: moreNews.sh BUILD_DIR SCRIPT (under withSeedService.sh)
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
"$1/seedservice" add-news --data "$WORK/service" --header "Fresh from the service" \
  --text "A news item published while the app was not looking."
"$1/worldkeys" --headless --service "$SERVICE_URL" --documents "$WORK/documents" --script "$2"
mails=("$WORK/documents/Outbox/"*.eml)
[ -f "${mails[0]}" ] || { echo "no mail in the outbox" >&2; exit 1; }
grep -q "^Subject: Check this app out!!" "${mails[0]}" || { echo "the outbox mail is not the one to a friend" >&2; exit 1; }
echo "outbox holds ${#mails[@]} mail(s)"
