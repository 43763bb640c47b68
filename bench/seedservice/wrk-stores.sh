#!/usr/bin/env bash
# wrk against the read and write actions of one service process on SQLite, one on PostgreSQL and two on
# PostgreSQL behind nginx's upstream, beside nginx serving a file, all in one run on one demo store
# (moved into PostgreSQL by `seedservice migrate`). Prints requests per second and p99 per action, then
# the CPU time each request took in the service processes, the PostgreSQL backends and nginx.
# Usage: bench/seedservice/wrk-stores.sh [build-dir]; DURATION (s per run, default 10), CONNECTIONS
# (default 64), SEEDS (demo seeds per platform, default 100000) and UPLOADS may be set.
set -euo pipefail
build=${1:-build}
duration=${DURATION:-10}
connections=${CONNECTIONS:-64}
seeds=${SEEDS:-100000}
uploads=${UPLOADS:-33334}
service=$build/seedservice
[ -x "$service" ] || { echo "no $service; build it first" >&2; exit 1; }
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || {
    echo "skipped: $tool is not installed (Debian wrk, nginx-light)" >&2
    exit 0
  }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
scratch_postgres="$(dirname "${BASH_SOURCE[0]}")/../../scripts/scratch-postgres"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$scratch_postgres" stop "$work/postgres"
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

"$service" demo --data "$work/sqlite" --seeds-per-platform "$seeds" --uploads-per-platform "$uploads" --rows-only >/dev/null
url=$("$scratch_postgres" start "$work/postgres" worldkeys) || { code=$?; echo "$url"; [ "$code" -eq 77 ] && exit 0; exit "$code"; }
"$service" migrate --from "sqlite:$work/sqlite" --to "$url" | tail -n 1
# The PostgreSQL processes share one files folder, as deployed.
mkdir -p "$work/files"
mkdir -p "$work/static"
printf 'pong\n!\n' >"$work/static/ping.txt"
chmod -R a+rX "$work/static"

sqlite_port=18741
pg_port=18742
pair_ports=(18743 18744)
nginx_port=18745
upstream_port=18746
common=(--quiet --max-connections-per-address 5000)
"$service" --data "$work/sqlite" --port "$sqlite_port" "${common[@]}" >/dev/null &
pids+=($!)
sqlite_pid=$!
"$service" --store "$url" --data "$work/files" --port "$pg_port" "${common[@]}" >/dev/null &
pids+=($!)
pg_pid=$!
pair_pids=()
for port in "${pair_ports[@]}"; do
  "$service" --store "$url" --data "$work/files" --port "$port" "${common[@]}" >/dev/null &
  pids+=($!)
  pair_pids+=($!)
done
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  upstream pair {
    server 127.0.0.1:${pair_ports[0]};
    server 127.0.0.1:${pair_ports[1]};
    keepalive 128;
  }
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
  server {
    listen 127.0.0.1:$upstream_port;
    location / {
      proxy_pass http://pair;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
    }
  }
}
CONF
"$nginx_bin" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
nginx_pid=$!
postmaster=$(head -n 1 "$work/postgres/data/postmaster.pid")
for port in "$sqlite_port" "$pg_port" "${pair_ports[@]}" "$upstream_port"; do
  for _ in $(seq 300); do curl -sf "http://127.0.0.1:$port/ping" >/dev/null && break; sleep 0.1; done
done

cat >"$work/pages.lua" <<'LUA'
local counter = 0
request = function()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "&pop=25&start=" .. ((counter * 7919) % 2500))
end
LUA
# Each write names a device of its own, so every one is a real change: wrk's threads each run the
# script from the same start, so the thread's number goes into the name too, and the run's (its port,
# as the two PostgreSQL runs share one database).
cat >"$work/unique.lua" <<'LUA'
local run = ""
function init(args)
  run = args[1] or ""
end
local threads = 0
function setup(thread)
  thread:set("number", threads)
  threads = threads + 1
end
local counter = 0
request = function()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "&udid=bench" .. run .. "t" .. number .. "x" .. counter)
end
LUA
two_categories=$(printf '%s' "WHERE directions LIKE '%caves%' OR directions LIKE '%villages%' AND version='1.8' OR version='1.9' ORDER BY id DESC" | jq -sRr @uri)

ticks_per_second=$(getconf CLK_TCK)
# CPU time in clock ticks of the processes given and of their children (PostgreSQL's backends, nginx's
# workers), as many as are alive when asked.
cpu_ticks() {
  local total=0 pid
  for pid in "$@" $(for parent in "$@"; do pgrep -P "$parent"; done); do
    [ -r "/proc/$pid/stat" ] && total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# One wrk run: "req/s p99" on stdout, and the CPU µs per request of the service processes, the
# PostgreSQL backends and nginx into $work/cpu.
measure() {
  local url=$1 script=${2:-} service_pids=${3:-}
  local out run=${1#http://127.0.0.1:}
  local before_service before_pg before_nginx after_service after_pg after_nginx
  before_service=$(cpu_ticks $service_pids)
  before_pg=$(cpu_ticks "$postmaster")
  before_nginx=$(cpu_ticks "$nginx_pid")
  out=$(wrk -t4 -c"$connections" -d"${duration}s" --timeout 30s --latency ${script:+-s "$script"} "$url" -- "${run%%/*}")
  after_service=$(cpu_ticks $service_pids)
  after_pg=$(cpu_ticks "$postmaster")
  after_nginx=$(cpu_ticks "$nginx_pid")
  local requests
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  awk -v s=$((after_service - before_service)) -v p=$((after_pg - before_pg)) -v n=$((after_nginx - before_nginx)) \
    -v hz="$ticks_per_second" -v r="${requests:-0}" \
    'BEGIN { if (r == 0) r = 1; f = 1e6 / hz / r; printf "%.0f / %.0f / %.0f", s * f, p * f, n * f }' >"$work/cpu"
  printf '%s %s' "$(awk '/Requests\/sec/ {printf "%.0f", $2}' <<<"$out")" "$(awk '$1 == "99%" {print $2}' <<<"$out")"
}

q="/seedscript.php?"
echo "nginx, a 7-byte file, $connections connections: $(measure "http://127.0.0.1:$nginx_port/ping.txt") (req/s p99)"
printf '%-15s %-22s %-22s %-22s\n' action "SQLite, 1 process" "PostgreSQL, 1" "PostgreSQL, 2 + nginx"
cpu_rows=()
while read -r name path script; do
  [ -n "$name" ] || continue
  row=()
  cpu_row=()
  for target in "$sqlite_port:$sqlite_pid" "$pg_port:$pg_pid" "$upstream_port:${pair_pids[*]}"; do
    row+=("$(measure "http://127.0.0.1:${target%%:*}$path" "${script/none/}" "${target#*:}")")
    cpu_row+=("$(cat "$work/cpu")")
  done
  printf '%-15s %-22s %-22s %-22s\n' "$name" "${row[@]}"
  cpu_rows+=("$(printf '%-15s %-22s %-22s %-22s' "$name" "${cpu_row[@]}")")
done <<LIST
checkVotes ${q}checkVotes=bench1&which=1&platform=PC&version=1.8&prevScene=featured none
fetchComments ${q}fetchComments=Yes&which=1&platform=PC&version=1.8 none
getNews ${q}getNews=Y none
getUserUploads ${q}getUserUploads=Yes&platform=PC&sqlQuery=${two_categories} $work/pages.lua
rate ${q}rate=4&which=1&platform=PC&version=1.8&prevScene=featured $work/unique.lua
addFav ${q}addFav=Yes&which=2&platform=PC&version=1.8 $work/unique.lua
LIST
echo "CPU µs per request, service / PostgreSQL backends / nginx:"
printf '%s\n' "${cpu_rows[@]}"
echo "stored by the write runs: $("/usr/lib/postgresql/15/bin/psql" -X -q -A -t -h "$work/postgres" -U postgres -d worldkeys \
  -c "SELECT (SELECT count(*) FROM votes) || ' votes, ' || (SELECT count(*) FROM favourites) || ' favourites'") on PostgreSQL"
