#!/usr/bin/env bash
# Two service processes on one PostgreSQL store (a server of the test's own) behind nginx's upstream: the
# real app, pointed at nginx, rates a seed, keeps it as a favourite, comments under a new nickname and
# uploads a seed; a moderator approves the upload on /admin over HTTP (the token, then the page's form
# token). Every row is then found in PostgreSQL, both processes answered the app, and both serve one
# catalogue and list the approved upload.
# usage: postgresBehindNginx.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/nginx.sh"
WORK=$(mktemp -d)
chmod 755 "$WORK"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$SOURCE_DIR/scripts/scratch-postgres" stop "$WORK/postgres"
  rm -rf "$WORK"
}
trap cleanup EXIT

if ! url=$("$SOURCE_DIR/scripts/scratch-postgres" start "$WORK/postgres" worldkeys); then
  echo "$url"
  [[ $url == skipped:* ]] && exit 77
  exit 1
fi
psql() { /usr/lib/postgresql/15/bin/psql -X -q -A -t -h "$WORK/postgres" -U postgres -d worldkeys -c "$1"; }
files="$WORK/files"
"$build/seedservice" demo --store "$url" --data "$files" >/dev/null

# Both share the database and the files folder. Started here, not in a $(…) subshell, so that cleanup
# knows their pids and stops them.
start_service() {
  local log=$1
  : >"$log"
  # Votes wait for the export interval: the shortest, so the catalogue check does not wait long.
  "$build/seedservice" --store "$url" --data "$files" --port 0 --export-interval 1 >"$log" 2>&1 &
  pids+=($!)
}
# The port a started process says it listens on.
port_of() {
  local log=$1 port
  for _ in $(seq 1 300); do
    port=$(sed -n 's|^seedservice listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log" | head -n 1)
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.1
  done
  cat "$log" >&2
  return 1
}
start_service "$WORK/first.log"
start_service "$WORK/second.log"
first=$(port_of "$WORK/first.log")
second=$(port_of "$WORK/second.log")

web="$WORK/nginx"
mkdir -p "$web"
write_nginx_conf() {
  cat >"$web/nginx.conf" <<CONF
daemon off;
user $(id -un) $(id -gn);
worker_processes 1;
pid $web/nginx.pid;
error_log $web/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $web/body;
  proxy_temp_path $web/proxy;
  fastcgi_temp_path $web/fastcgi;
  uwsgi_temp_path $web/uwsgi;
  scgi_temp_path $web/scgi;
  client_max_body_size 10m;
  upstream seedservice {
    server 127.0.0.1:$first;
    server 127.0.0.1:$second;
  }
  server {
    listen 127.0.0.1:$1;
    proxy_http_version 1.1;
    proxy_set_header Connection "";
    location / { proxy_pass http://seedservice; }
  }
}
CONF
}
start_nginx "$web" /ping
port=$nginx_port
pids+=("$nginx_pid")
front="http://127.0.0.1:$port/"

docs="$WORK/documents"
app() { "$build/worldkeys" --headless --service "$front" --documents "$docs" --photos "$WORK/photos" --script "$1"; }
"$SOURCE_DIR/scripts/copy-sample-photos" "$files" "$WORK/photos" 2

cat >"$WORK/rate.script" <<'SCRIPT'
until-text "Sort by:" 15000
tap 160,140
until-text "Seed:" 10000
until-idle 5000
expect-text "Rate now!"
tap 263,313
until-text "Thank you for your rating." 5000
alert-press "Ok"
expect-text "You rated 4 stars"
tap 292,42
until-text "Seed added to favourites" 5000
alert-press "Ok"
SCRIPT
app "$WORK/rate.script"
udid=$(cat "$docs/device-id.txt")
[ "$(psql "SELECT stars FROM votes WHERE udid = '$udid'")" = 4 ] || { echo "the vote is not in PostgreSQL" >&2; exit 1; }
[ "$(psql "SELECT count(*) FROM favourites WHERE udid = '$udid'")" = 1 ] || { echo "the favourite is not in PostgreSQL" >&2; exit 1; }
echo "the vote and the favourite are in PostgreSQL"

cat >"$WORK/comment.script" <<'SCRIPT'
until-text "Sort by:" 15000
tap 160,140
until-text "Seed:" 10000
until-idle 5000
tap 32,305
until-idle 5000
type "Shared by two processes"
tap 287,242
until-text "Choose a nickname" 5000
type "PgTester"
tap 110,203
until-text "Your comment has been sent!" 5000
alert-press "Ok"
SCRIPT
app "$WORK/comment.script"
[ "$(psql "SELECT nickname FROM nicknames WHERE udid = '$udid'")" = PgTester ]
[ "$(psql "SELECT message FROM comments WHERE udid = '$udid'")" = "Shared by two processes" ] \
  || { echo "the comment is not in PostgreSQL" >&2; exit 1; }
echo "the nickname and the comment are in PostgreSQL"

seed="PG Canyon 7"
cat >"$WORK/suggest.script" <<SCRIPT
until-text "Sort by:" 15000
tap 295,42
until-text "Suggest seed" 3000
until-idle 5000
tap "Enter your name"
type "Pat Tester"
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
tap 287,451
until-text "Reminder" 3000
alert-press "Ok"
until-text "Upload completed" 10000
alert-press "Ok"
SCRIPT
app "$WORK/suggest.script"
id=$(psql "SELECT id FROM uploads WHERE seed = '$seed' AND status = 'pending'")
[ -n "$id" ] || { echo "the upload is not waiting in PostgreSQL" >&2; exit 1; }
echo "upload $id waits in PostgreSQL"

# The moderator: the token, the page's form token, then Approve, all through nginx.
token=$("$build/seedservice" admin-token --store "$url" --data "$files" | sed -n 's/^admin token (shown only now): //p')
jar="$WORK/cookies"
curl -fsS -c "$jar" -o /dev/null --data-urlencode "token=$token" "${front}admin/login"
page=$(curl -fsS -b "$jar" "${front}admin")
[[ $page == *"upload-$id"* ]] || { echo "/admin does not list upload $id" >&2; exit 1; }
form=$(sed -n 's/.*name="form" value="\([0-9a-f]*\)".*/\1/p' <<<"$page" | head -n 1)
[ -n "$form" ] || { echo "/admin gave no form token" >&2; exit 1; }
approved=$(curl -fsS -b "$jar" -L --data "id=$id&form=$form" "${front}admin/approve")
[[ $approved == *"approved upload $id"* ]] || { echo "no word of the approval: $approved" >&2; exit 1; }
[ "$(psql "SELECT status FROM uploads WHERE id = $id")" = approved ]
echo "approved upload $id on /admin"

# Both processes answered the app, and each lists the approved upload at once.
for log in "$WORK/first.log" "$WORK/second.log"; do
  grep -q '^/seedscript.php 200' "$log" || { echo "$log served no action" >&2; exit 1; }
done
query=$(jq -rn --arg v "WHERE version='1.9' AND status='approved' ORDER BY id DESC" '$v|@uri')
for service in "$first" "$second"; do
  listed=$(curl -fsS "http://127.0.0.1:$service/seedscript.php?getUserUploads=Yes&platform=PC&sqlQuery=$query&start=0&pop=200")
  jq -e --argjson id "$id" 'any(.[]; type == "object" and .id == $id)' <<<"$listed" >/dev/null \
    || { echo "the process on $service does not list upload $id" >&2; exit 1; }
done

# One catalogue from both, the one exported after the vote. Votes are counted in shares beside the seed's row.
stars_in_postgres() { psql "SELECT (SELECT sum(stars) FROM \"PC\") + (SELECT COALESCE(sum(stars), 0) FROM catalogue_counts WHERE platform = 'PC')"; }
tag_of() { curl -fsS -D - -o "$WORK/catalogue-$1" "http://127.0.0.1:$1/db.sqlite?a=1" | tr -d '\r' | awk 'tolower($1) == "etag:" {print $2}'; }
for _ in $(seq 1 300); do
  a=$(tag_of "$first")
  b=$(tag_of "$second")
  if [ -n "$a" ] && [ "$a" = "$b" ] && cmp -s "$WORK/catalogue-$first" "$WORK/catalogue-$second"; then
    stars=$(sqlite3 "$WORK/catalogue-$first" "SELECT sum(stars) FROM PC")
    [ "$stars" = "$(stars_in_postgres)" ] && break
  fi
  sleep 0.2
done
[ -n "$a" ] && [ "$a" = "$b" ] || { echo "the two processes serve different catalogues: $a and $b" >&2; exit 1; }
[ "$stars" = "$(stars_in_postgres)" ] || { echo "the catalogue served is older than the vote" >&2; exit 1; }
echo "both processes serve catalogue $a"
