#!/usr/bin/env bash
# The real app with its files from nginx (deploy/nginx-files.conf over the folder the running service
# publishes into) and only its actions from the service: the first start fetches the whole catalogue, then
# 200 seeds are imported, the service publishes them, and the next start lists them having received only a
# delta, under a name any cache may keep. Run by withSeedService.sh with SEEDSERVICE_PUBLISH=files.
# usage: filesOnNginx.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/nginx.sh"

files="$WORK/files"
web="$WORK/nginx"
mkdir -p "$web"
# The tag file's content once it is no longer $1: the service has published another catalogue.
published_after() {
  for _ in $(seq 1 300); do
    local tag
    tag=$(cat "$files/db.sqlite.sha256" 2>/dev/null || true)
    [ -n "$tag" ] && [ "$tag" != "$1" ] && [ -f "$files/db.sqlite" ] && { echo "$tag"; return 0; }
    sleep 0.1
  done
  echo "the service published nothing new into $files" >&2
  return 1
}
first_tag=$(published_after "")

write_nginx_conf() {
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
  log_format wk '\$status \$body_bytes_sent \$sent_http_im \$request_uri "\$sent_http_cache_control"';
  access_log $web/access.log wk;
  client_body_temp_path $web/body;
  proxy_temp_path $web/proxy;
  fastcgi_temp_path $web/fastcgi;
  uwsgi_temp_path $web/uwsgi;
  scgi_temp_path $web/scgi;
  include $web/files.conf;
}
CONF
}
start_nginx "$web" /db.sqlite
port=$nginx_port
trap 'kill "$nginx_pid" 2>/dev/null || true' EXIT
files_url="http://127.0.0.1:$port/"

run_app() {
  "$build/worldkeys" --headless --service "$SERVICE_URL" --files "$files_url" --documents "$WORK/documents" \
    --script "$1"
}

# The first answer nginx gave after line $1 of its log to a path starting with $2: status, bytes sent, IM
# header, path, cache lifetime.
answer_after() { tail -n "+$(($1 + 1))" "$web/access.log" | grep " $2" | head -n 1 || { cat "$web/access.log" "$web/error.log" >&2; return 1; }; }
log_lines() { wc -l <"$web/access.log"; }
log_since() { tail -n "+$(($1 + 1))" "$web/access.log"; }

cat >"$WORK/first.script" <<'SCRIPT'
until-text "Sort by:" 15000
expect-text "33909211578189001"
expect-no-text "deltaseed200"
SCRIPT
before=$(log_lines)
run_app "$WORK/first.script"
read -r status bytes im _ < <(answer_after "$before" /db.sqlite?)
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
next_tag=$(published_after "$first_tag")

cat >"$WORK/next.script" <<'SCRIPT'
until-text "deltaseed200" 15000
expect-order "Sort by:" "deltaseed200" "deltaseed199"
SCRIPT
before=$(log_lines)
run_app "$WORK/next.script"
read -r status bytes _ path cache < <(answer_after "$before" /deltas/)
[ "$status" = 200 ] && [ "$path" = "/deltas/$first_tag-$next_tag.delta" ] ||
  { cat "$web/access.log" "$web/error.log"; echo "the next start should get the delta from its catalogue" >&2; exit 1; }
[ "$cache" = '"public, max-age=31536000, immutable"' ] || { echo "the delta may not be cached for good: $cache" >&2; exit 1; }
! log_since "$before" | grep -q " /db.sqlite?" || { log_since "$before"; echo "the next start fetched the whole file" >&2; exit 1; }
[ "$bytes" -lt $((whole_gzip / 4)) ] || { echo "a delta of $bytes bytes against a gzip copy of $whole_gzip" >&2; exit 1; }

# Published already by the service: the command rewrites nothing, so nginx's validators stay.
said=$("$build/seedservice" publish --data "$WORK/service" --to "$files")
[[ "$said" == "catalogue already published"* ]] || { echo "publishing an unchanged catalogue again: $said" >&2; exit 1; }
echo "whole gzip copy $whole_gzip bytes; the next start's delta $bytes bytes"
