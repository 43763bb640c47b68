#!/usr/bin/env bash
# The moderators' page in a real headless browser (chromium through chromedriver): a wrong token gets
# nothing; the right one shows the waiting uploads with their pictures; Approve puts one in the app's
# user-uploads list and Reject takes another out of the queue.
# usage (under withSeedService.sh): admin.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
data="$WORK/service"
store="$data/store.sqlite"

for tool in chromium chromedriver; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (Debian: chromium chromium-driver)"
    exit 77
  fi
done

token=$("$build/seedservice" admin-token --data "$data" | sed -n 's/^admin token (shown only now): //p')
[ ${#token} -eq 64 ] || { echo "admin-token printed no token" >&2; exit 1; }

driverLog="$WORK/chromedriver.log"
: >"$driverLog"
chromedriver --port=0 >"$driverLog" 2>&1 &
driver=$!
trap 'kill "$driver" 2>/dev/null || true; wait "$driver" 2>/dev/null || true' EXIT
port=
for _ in $(seq 1 300); do
  port=$(sed -n 's/.*started successfully on port \([0-9]*\).*/\1/p' "$driverLog")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$driverLog"; echo "chromedriver did not start" >&2; exit 1; }
wd="http://127.0.0.1:$port"

# One WebDriver command: METHOD PATH [JSON]; prints the answer's value.
call() {
  local answer
  answer=$(curl -sS --max-time 60 -X "$1" -H 'Content-Type: application/json' "$wd$2" ${3:+--data "$3"})
  if [ "$(jq -r 'if (.value|type) == "object" then .value.error // "" else "" end' <<<"$answer")" != "" ]; then
    echo "webdriver $1 $2: $answer" >&2
    return 1
  fi
  jq -c '.value' <<<"$answer"
}

capabilities=$(jq -nc --arg profile "$WORK/chromium" '{capabilities: {alwaysMatch: {browserName: "chrome",
  "goog:chromeOptions": {args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
  "--user-data-dir=\($profile)"]}}}}')
session=$(call POST /session "$capabilities" | jq -r '.sessionId')
s="/session/$session"
trap 'call DELETE "$s" >/dev/null 2>&1 || true; kill "$driver" 2>/dev/null || true; wait "$driver" 2>/dev/null || true' EXIT

element() { call POST "$s/element" "$(jq -nc --arg css "$1" '{using: "css selector", value: $css}')" | jq -r '.[]'; }
run() { call POST "$s/execute/sync" "$(jq -nc --arg script "$1" '{script: $script, args: []}')" | jq -r '.'; }
open() { call POST "$s/url" "$(jq -nc --arg url "$1" '{url: $url}')" >/dev/null; }
logIn() {
  open "${SERVICE_URL}admin"
  local field
  field=$(element '#token')
  call POST "$s/element/$field/value" "$(jq -nc --arg text "$1" '{text: $text}')" >/dev/null
  call POST "$s/element/$(element 'button[type=submit]')/click" '{}' >/dev/null
}
text() { run 'return document.body.innerText;'; }

waiting=$(sqlite3 "$store" "SELECT count(*) FROM uploads WHERE status = 'pending'")
[ "$waiting" -ge 2 ] || { echo "the demo store has $waiting pending uploads, 2 are needed" >&2; exit 1; }

# A wrong token: the log-in form again, and not a word of any upload.
logIn "0$token"
page=$(text)
[[ $page == *"That is not the admin token."* ]] || { echo "no refusal on a wrong token: $page" >&2; exit 1; }
[[ $page != *"Waiting"* ]] || { echo "a wrong token saw the queue" >&2; exit 1; }
[ "$(curl -s -o /dev/null -w '%{http_code}' "${SERVICE_URL}admin/picture?id=1&n=1")" = 403 ]

logIn "$token"
page=$(text)
[[ $page == *"Waiting ($waiting)"* ]] || { echo "the queue is not listed: $page" >&2; exit 1; }

read -r first second < <(sqlite3 -separator ' ' "$store" \
  "SELECT group_concat(id, ' ') FROM (SELECT id FROM uploads WHERE status = 'pending' ORDER BY id LIMIT 2)")
# The first upload's pictures are decoded by the browser, not just named.
shown=$(run "const pictures = [...document.querySelectorAll('#upload-$first img')];
  return pictures.length > 0 && pictures.every(p => p.complete && p.naturalWidth > 100) ? 'yes' : 'no';")
[ "$shown" = yes ] || { echo "upload $first's pictures are not shown" >&2; exit 1; }

call POST "$s/element/$(element "#upload-$first button.approve")/click" '{}' >/dev/null
[[ $(text) == *"approved upload $first"* ]] || { echo "no word of the approval" >&2; exit 1; }
IFS='|' read -r platform version seed < <(sqlite3 -separator '|' "$store" \
  "SELECT platform, version, seed FROM uploads WHERE id = $first")
query=$(jq -rn --arg v "WHERE version='$version' AND status='approved' ORDER BY id DESC" '$v|@uri')
listed=$(curl -fsS "${SERVICE_URL}seedscript.php?getUserUploads=Yes&platform=$platform&sqlQuery=$query&start=0&pop=200")
jq -e --argjson id "$first" 'any(.[]; type == "object" and .id == $id)' <<<"$listed" >/dev/null \
  || { echo "approved upload $first ($seed) is not listed for the app" >&2; exit 1; }
echo "approved upload $first is listed for the app"

call POST "$s/element/$(element "#upload-$second button.reject")/click" '{}' >/dev/null
[[ $(text) == *"rejected upload $second"* ]] || { echo "no word of the rejection" >&2; exit 1; }
[ "$(sqlite3 "$store" "SELECT status FROM uploads WHERE id = $second")" = rejected ]
[ ! -e "$data/pending/$second" ] || [ -z "$(ls -A "$data/pending/$second")" ]
echo "rejected upload $second"
