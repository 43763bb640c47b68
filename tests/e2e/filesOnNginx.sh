#!/usr/bin/env bash
# The real app with its files from nginx (deploy/nginx-files.conf over the folder `seedservice publish`
# writes) and only its actions from the service: the first start fetches the whole catalogue, then 200
# seeds are imported and published, and the next start lists them having received only a delta.
# Run by withSeedService.sh. usage: filesOnNginx.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is not installed (Debian nginx-light)" >&2; exit 1; }

files="$WORK/files"
web="$WORK/nginx"
mkdir -p "$files" "$web"
"$build/seedservice" publish --data "$WORK/service" --to "$files"

start_nginx() {
  local port=$1
  sed -e "s|^\(\s*\)listen 8080;|\1listen 127.0.0.1:$port;|" -e "s|^\(\s*\)root /srv/worldkeys/files;|\1root $files;|" \
    "$SOURCE_DIR/deploy/nginx-files.conf" >"$web/files.conf"
  cat >"$web/nginx.conf" <<CONF
daemon off;
# Under root the workers would otherwise run as nobody, who cannot read this private scratch folder.
user $(id -un) $(id -gn);
worker_processes 1;
pid $web/nginx.pid;
error_log $web/error.log;
events {}
http {
  log_format wk '\$status \$body_bytes_sent \$sent_http_im \$request_uri';
  access_log $web/access.log wk;
  client_body_temp_path $web/body;
  proxy_temp_path $web/proxy;
  fastcgi_temp_path $web/fastcgi;
  uwsgi_temp_path $web/uwsgi;
  scgi_temp_path $web/scgi;
  include $web/files.conf;
}
CONF
  : >"$web/error.log"
  "$nginx_bin" -p "$web" -c "$web/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 1 50); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/db.sqlite"; then return 0; fi
    kill -0 "$nginx_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

nginx_pid=
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  start_nginx "$port" && break
  kill "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
[ -n "$nginx_pid" ] || { cat "$web/error.log"; echo "nginx did not start" >&2; exit 1; }
trap 'kill "$nginx_pid" 2>/dev/null || true' EXIT
files_url="http://127.0.0.1:$port/"

run_app() {
  "$build/worldkeys" --headless --service "$SERVICE_URL" --files "$files_url" --documents "$WORK/documents" \
    --script "$1"
}

# The first catalogue answer nginx gave after line $1 of its log: status, bytes sent, IM header.
catalogue_answer_after() { tail -n "+$(($1 + 1))" "$web/access.log" | grep " /db.sqlite" | head -n 1 || { cat "$web/access.log" "$web/error.log" >&2; return 1; }; }
log_lines() { wc -l <"$web/access.log"; }

cat >"$WORK/first.script" <<'SCRIPT'
until-text "Sort by:" 15000
expect-text "33909211578189001"
expect-no-text "deltaseed200"
SCRIPT
before=$(log_lines)
run_app "$WORK/first.script"
read -r status bytes im _ < <(catalogue_answer_after "$before")
[ "$status" = 200 ] && [ "$im" = "-" ] || { cat "$web/access.log" "$web/error.log"; echo "the first start should get the whole file" >&2; exit 1; }
whole_gzip=$(stat -c %s "$files/db.sqlite.gz")

version=$(sqlite3 "$files/db.sqlite" "SELECT version FROM Versions WHERE platform = 'PC' AND latest = 1 LIMIT 1")
{
  echo "["
  for i in $(seq 1 200); do
    [ "$i" -gt 1 ] && echo ","
    printf '{"platform":"PC","seed":"deltaseed%d","header":"Delta seed %d","user":"Eve","directions":"Go north",' "$i" "$i"
    printf '"filename":"deltaseed%d","pictures":0,"votes":0,"stars":0,"version":"%s","categories":"Caves","favourited":0}' "$i" "$version"
  done
  echo "]"
} >"$WORK/new-seeds.json"
"$build/seedservice" import "$WORK/new-seeds.json" --data "$WORK/service"
"$build/seedservice" publish --data "$WORK/service" --to "$files"

cat >"$WORK/next.script" <<'SCRIPT'
until-text "deltaseed200" 15000
expect-order "Sort by:" "deltaseed200" "deltaseed199"
SCRIPT
before=$(log_lines)
run_app "$WORK/next.script"
read -r status bytes im _ < <(catalogue_answer_after "$before")
[ "$status" = 200 ] && [ "$im" = "catalogue-delta" ] || { cat "$web/access.log" "$web/error.log"; echo "the next start should get a delta" >&2; exit 1; }
[ "$bytes" -lt $((whole_gzip / 4)) ] || { echo "a delta of $bytes bytes against a gzip copy of $whole_gzip" >&2; exit 1; }
echo "whole gzip copy $whole_gzip bytes; the next start's delta $bytes bytes"
