#!/usr/bin/env bash
# Serves the same files from nginx and seedservice and runs wrk against both in one run, printing each
# request's rate beside nginx's and the ratio; then holds 1000 idle connections and 48 slow-header clients
# open and measures a fresh client's latency, and prints the service's peak memory.
# Usage: bench/seedservice/wrk-vs-nginx.sh [build-dir]
# DURATION (seconds per run, default 10), SEEDS (demo seeds per platform, default 100000) and UPLOADS
# (demo user uploads per platform, default 33334) may be set.
set -euo pipefail

build=${1:-build}
duration=${DURATION:-10}
seeds=${SEEDS:-100000}
uploads=${UPLOADS:-33334}
service=$build/seedservice
[ -x "$service" ] || { echo "no $service; build it first" >&2; exit 1; }
if ! command -v nginx >/dev/null || ! command -v wrk >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nginx wrk >/dev/null
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$service" demo --data "$work/data" --seeds-per-platform "$seeds" --uploads-per-platform "$uploads" --rows-only >/dev/null
mkdir -p "$work/static"
printf 'pong\n!\n' >"$work/static/ping.txt"   # 7 bytes
cp "$work/data/db.sqlite" "$work/static/db.sqlite"
# nginx's workers run as another user.
chmod 755 "$work"
chmod -R a+rX "$work/static"

nginx_port=18080
service_port=18737
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
"$nginx_bin" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
"$service" --data "$work/data" --port "$service_port" --quiet --max-connections-per-address 5000 >/dev/null &
pids+=($!)
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$service_port/ping" >/dev/null && curl -sf "http://127.0.0.1:$nginx_port/ping.txt" >/dev/null && break
  sleep 0.1
done

s="http://127.0.0.1:$service_port"
n="http://127.0.0.1:$nginx_port"
q="/seedscript.php?"

# Before any write, so the catalogue is not being exported anew meanwhile.
sleep 1
size=$(stat -c %s "$work/data/db.sqlite")
gzip_size=$(curl -s -H 'Accept-Encoding: gzip' "$s/db.sqlite" | wc -c)
tag=$(curl -s -D - -o /dev/null "$s/db.sqlite" | awk 'tolower($1) == "etag:" {print $2}' | tr -d '\r')
unchanged=$(curl -s -o /dev/null -w '%{http_code}' -H "If-None-Match: $tag" "$s/db.sqlite")
echo "db.sqlite $size bytes, gzip $gzip_size bytes ($(awk -v a="$gzip_size" -v b="$size" 'BEGIN { printf "%.0f", 100 * a / b }') %)," \
  "unchanged catalogue answered $unchanged"

# Two categories, pages from all over the list.
cat >"$work/pages.lua" <<'LUA'
local counter = 0
request = function()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "&pop=25&start=" .. ((counter * 7919) % 2500))
end
LUA
two_categories=$(printf '%s' "WHERE directions LIKE '%caves%' OR directions LIKE '%villages%' AND version='1.8' OR version='1.9' ORDER BY id DESC" |
  jq -sRr @uri 2>/dev/null || python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.stdin.read()))')

# Each write request names a device of its own, so every one is a real change.
cat >"$work/unique.lua" <<'LUA'
local counter = 0
request = function()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "&udid=bench" .. counter .. "x" .. math.random(1e9))
end
LUA

# rate, p99 and time-outs of one wrk run: "requests/s p99 timeouts"
measure() {
  local connections=$1 url=$2 script=${3:-}
  local out
  # A 73 MB catalogue to 256 clients at once takes seconds each, from nginx too.
  out=$(wrk -t4 -c"$connections" -d"${duration}s" --timeout 30s --latency ${script:+-s "$script"} "$url")
  local rate p99 timeouts
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  timeouts=$(grep -o 'timeout [0-9]*' <<<"$out" | awk '{print $2}')
  echo "${rate:-0} ${p99:-?} ${timeouts:-0}"
}

printf '%-14s %5s %12s %12s %7s %10s %9s %10s %9s\n' request conns nginx/s service/s ratio p99 timeouts \
  'nginx p99' timeouts
for connections in 32 256; do
  nginx_small=$(measure "$connections" "$n/ping.txt")
  nginx_file=$(measure "$connections" "$n/db.sqlite")
  while read -r name path script reference; do
    [ -n "$name" ] || continue
    base=$nginx_small
    [ "$reference" = file ] && base=$nginx_file
    result=$(measure "$connections" "$s$path" "${script/none/}")
    read -r base_rate base_p99 base_timeouts <<<"$base"
    read -r rate p99 timeouts <<<"$result"
    ratio=$(awk -v a="$rate" -v b="$base_rate" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-14s %5s %12s %12s %7s %10s %9s %10s %9s\n' "$name" "$connections" "$base_rate" "$rate" "${ratio}x" "$p99" \
      "$timeouts" "$base_p99" "$base_timeouts"
  done <<LIST
ping /ping none small
db.sqlite /db.sqlite?a=1 none file
checkVotes ${q}checkVotes=bench1&which=1&platform=PC&version=1.8&prevScene=featured none small
fetchComments ${q}fetchComments=Yes&which=1&platform=PC&version=1.8 none small
getNews ${q}getNews=Y none small
getUserUploads ${q}getUserUploads=Yes&platform=PC&sqlQuery=${two_categories} $work/pages.lua small
rate ${q}rate=4&which=1&platform=PC&version=1.8&prevScene=featured $work/unique.lua small
addFav ${q}addFav=Yes&which=2&platform=PC&version=1.8 $work/unique.lua small
LIST
done

# Clients that cost a thread-per-connection server everything: 1000 connections that send nothing, and 48
# that send a header line every 3 s, each starting over when the server cuts it off.
ulimit -n "$(ulimit -Hn)"
idle=()
for _ in $(seq 1000); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$service_port" && idle+=("$fd")
done
for _ in $(seq 48); do
  (
    trap '' PIPE
    while :; do
      exec 3<>"/dev/tcp/127.0.0.1/$service_port" || exit 0
      printf 'GET /ping HTTP/1.1\r\nHost: x\r\n' >&3
      while sleep 3 && printf 'X-Slow: yes\r\n' >&3 2>/dev/null; do :; done
      exec 3>&-
    done
  ) &
  pids+=($!)
done
sleep 1
fresh=$(wrk -t2 -c4 -d"${duration}s" --latency -H 'Connection: close' "$s/ping")
echo "with ${#idle[@]} idle and 48 slow-header connections open, a fresh client (one connection a request):" \
  "$(awk '/Requests\/sec/ {print $2}' <<<"$fresh") req/s, p99 $(awk '$1 == "99%" {print $2}' <<<"$fresh")," \
  "$(grep -o 'timeout [0-9]*' <<<"$fresh" | awk '{print $2}' || echo 0) time-outs"
for fd in "${idle[@]}"; do exec {fd}>&-; done

echo "service RSS $(awk '/VmHWM/ {print $2, $3}' "/proc/${pids[1]}/status") at peak"

# 96 uploads of the largest body at once, from 96 devices, to a store of its own (the demo's pending
# uploads already fill the total quota).
if [ -x "$build/seedservice_load_bench" ]; then
  "$build/seedservice_load_bench" --write-upload-body "$work/body" >/dev/null
  "$service" demo --data "$work/uploads" --seeds-per-platform 100 --uploads-per-platform 0 --rows-only >/dev/null
  "$service" --data "$work/uploads" --port $((service_port + 1)) --quiet --max-connections-per-address 5000 >/dev/null &
  pids+=($!)
  uploader=$!
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$((service_port + 1))/ping" >/dev/null && break; sleep 0.1; done
  started=$(date +%s.%N)
  for i in $(seq 96); do
    curl -s -o /dev/null -w '%{http_code}\n' --data-binary @"$work/body" \
      "http://127.0.0.1:$((service_port + 1))/seedscript.php?uploadSeed=Yes&version=1.8&platform=PC&udid=up$i&from=Ann&addText=Caves&seed=s$i" &
  done >"$work/codes"
  wait "${!}" 2>/dev/null || true
  while [ "$(wc -l <"$work/codes")" -lt 96 ]; do sleep 0.1; done
  echo "96 parallel uploads of $(stat -c %s "$work/body") bytes: $(grep -c '^200$' "$work/codes") stored in" \
    "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s, service RSS" \
    "$(awk '/VmHWM/ {print $2, $3}' "/proc/$uploader/status") at peak"
fi
