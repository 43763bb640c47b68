#!/usr/bin/env bash
# The service beside nginx in one run, on a store the size of a busy one: each request's rate, p99 and
# CPU µs per request beside nginx serving the service's exact answer bytes as files, and the ratios, at
# 32 and 256 connections. Reads ask for random seeds (and seeds with 100+ comments), random upload pages
# that are mostly not kept; writes come from a new device each and name a random seed. Then writes under
# 256 connections of reads, a check that every acknowledged write is in the store, 1000 idle and 48
# slow-header connections, and 96 uploads at once.
# Usage: bench/seedservice/wrk-vs-nginx.sh [build-dir]
# DURATION (seconds per run, default 10), SEEDS and UPLOADS (demo seeds and uploads per platform, default
# 100000 each), SERVER_CPUS and CLIENT_CPUS (taskset lists for the servers and wrk, default 0-5 and 6-9),
# BIG_UPLOADS (when set, e.g. 1000000: /ping's p99 on a store of that many uploads while ratings keep
# changing its lists), ONLY=ping-at-scale (that part alone), ONLY=writes-under-reads (rate and addFav alone
# at 32 connections, then under 256 connections of reads, and the check for lost writes), REQUESTS (names of
# the table's rows, e.g. "getUserUploads getNews": those rows alone, nothing after the table) and WARMUP
# (seconds each read is asked for before its first measured run, default 3; 0 measures a cold service) may
# be set.
set -euo pipefail

build=${1:-build}
duration=${DURATION:-10}
warmup=${WARMUP:-3}
seeds=${SEEDS:-100000}
uploads=${UPLOADS:-100000}
server_cpus=${SERVER_CPUS:-0-5}
client_cpus=${CLIENT_CPUS:-6-9}
service=$build/seedservice
[ -x "$service" ] || { echo "no $service; build it first" >&2; exit 1; }
for tool in wrk nginx sqlite3; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    if [ "$(id -u)" = 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "$( [ "$tool" = nginx ] && echo nginx-light || echo "$tool")" >/dev/null || true
    fi
  fi
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "skipped: $tool is not installed (Debian package $tool; install it as root or run this as root)"
    exit 0
  fi
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
on_servers=()
on_client=()
if command -v taskset >/dev/null; then
  on_servers=(taskset -c "$server_cpus")
  on_client=(taskset -c "$client_cpus")
fi
server_cpu_count=$(awk -F- '{print (NF == 2 ? $2 - $1 + 1 : 1)}' <<<"$server_cpus")

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A port nothing listens on; nginx needs one named.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

# Starts the service on a port it picks; sets started_port and started_pid.
start_service() {
  local data=$1 out=$2
  "${on_servers[@]}" "$service" --data "$data" --port 0 --quiet --threads "$server_cpu_count" \
    --max-connections-per-address 5000 >"$out" 2>"$out.log" &
  started_pid=$!
  pids+=("$started_pid")
  for _ in $(seq 300); do
    grep -q 'listening on' "$out" 2>/dev/null && break
    sleep 0.1
  done
  started_port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\)/.*|\1|p' "$out")
}

# CPU time in clock ticks of a process and its children (nginx's workers).
cpu_ticks() {
  local total=0 pid
  for pid in "$@" $(ps -o pid= --ppid "$1" 2>/dev/null); do
    [ -r "/proc/$pid/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}
ticks_per_second=$(getconf CLK_TCK)

q="/seedscript.php?"
# The uploads of the current versions, best rated first, as the app asks for them.
category=$(printf '%s' "WHERE version='1.8' OR version='1.9' AND status='approved' ORDER BY ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC" |
  jq -sRr @uri 2>/dev/null || python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.stdin.read()))')
uploads_path="${q}getUserUploads=Yes&platform=PC&sqlQuery=${category}"

# /ping on a store of BIG_UPLOADS uploads per platform while ratings keep moving uploads in the lists being
# read.
ping_at_scale() {
  # Lists of a word nobody asked for before, each made from every upload of the platform.
  local word_start word_end
  word_start=$(printf '%s' "WHERE directions LIKE '%" | jq -sRr @uri)
  word_end=$(printf '%s' "%' AND version='1.8' ORDER BY id DESC" | jq -sRr @uri)
  "$service" demo --data "$work/big" --seeds-per-platform 1000 --uploads-per-platform "$BIG_UPLOADS" --rows-only >/dev/null
  start_service "$work/big" "$work/big.out"
  big="http://127.0.0.1:$started_port"
  cat >"$work/big.lua" <<LUA
local threads = {}
function setup(thread) table.insert(threads, thread); thread:set("id", #threads) end
function init(args) kind = args[1]; math.randomseed(id * 104729 + os.time()); counter = 0 end
request = function()
  counter = counter + 1
  if kind == "rate" then
    return wrk.format("GET", "${q}rate=" .. math.random(5) .. "&which=u" .. math.random($((BIG_UPLOADS * 3)))
      .. "&platform=PC&udid=big" .. id .. "x" .. counter)
  end
  if kind == "new-lists" then
    return wrk.format("GET", "${q}getUserUploads=Yes&platform=PC&start=0&pop=25&sqlQuery=${word_start}"
      .. id .. "x" .. counter .. "x" .. math.random(1e9) .. "${word_end}")
  end
  return wrk.format("GET", "$uploads_path&pop=25&start=" .. math.random(0, 20000))
end
LUA
  # Each list is made once before the clock starts, as it would be long before on a running service.
  curl -sf "$big$uploads_path&start=0&pop=25" >/dev/null
  "${on_client[@]}" wrk -t1 -c16 -d"$((duration + 2))s" -s "$work/big.lua" "$big" -- rate >"$work/big-rate" &
  writer=$!
  "${on_client[@]}" wrk -t1 -c16 -d"$((duration + 2))s" -s "$work/big.lua" "$big" -- pages >"$work/big-pages" &
  reader=$!
  "${on_client[@]}" wrk -t1 -c2 -d"$((duration + 2))s" --timeout 10s -s "$work/big.lua" "$big" -- new-lists \
    >"$work/big-new-lists" &
  lister=$!
  sleep 1
  ping=$("${on_client[@]}" wrk -t2 -c32 -d"${duration}s" --latency "$big/ping")
  wait "$writer" "$reader" "$lister" || true
  # The longest wait too: a loop held up holds few of the pings counted, so the p99 alone can hide it.
  echo "$BIG_UPLOADS uploads per platform: /ping p99 $(awk '$1 == "99%" {print $2}' <<<"$ping")," \
    "longest $(awk '$1 == "Latency" {print $4}' <<<"$ping") while" \
    "$(awk '/Requests\/sec/ {print $2}' "$work/big-rate") rating requests/s," \
    "$(awk '/Requests\/sec/ {print $2}' "$work/big-pages") upload pages/s and" \
    "$(awk '/Requests\/sec/ {print $2}' "$work/big-new-lists") new lists/s were answered"
}

if [ "${ONLY:-}" = ping-at-scale ]; then
  [ -n "${BIG_UPLOADS:-}" ] || { echo "ONLY=ping-at-scale needs BIG_UPLOADS" >&2; exit 1; }
  ping_at_scale
  exit 0
fi

echo "demo store: $seeds seeds and $uploads uploads per platform"
"$service" demo --data "$work/data" --seeds-per-platform "$seeds" --uploads-per-platform "$uploads" --rows-only >/dev/null
store=$work/data/store.sqlite
sqlite3 "$store" "SELECT seed_key FROM comments WHERE platform = 'PC' AND seed_key NOT LIKE 'u%'
  GROUP BY seed_key HAVING COUNT(*) >= 100" >"$work/heavy"
heavy_seed=$(head -1 "$work/heavy")
echo "$(wc -l <"$work/heavy") PC seeds with 100+ comments"
mkdir -p "$work/static"
chmod 755 "$work"

start_service "$work/data" "$work/service.out"
service_port=$started_port
service_pid=$started_pid
s="http://127.0.0.1:$service_port"

uploads_total=$(curl -sf "$s$uploads_path&start=0&pop=1" | grep -o '\[[0-9]*\]\]$' | tr -d '[]')
echo "the list holds $uploads_total uploads; pages start anywhere in it, 25 each"

# nginx serves each answer's exact bytes as a file.
save() { curl -sf "$s$2" >"$work/static/$1"; }
save ping /ping
save checkVotes "${q}checkVotes=nobody&which=1&platform=PC"
save getNews "${q}getNews=Y"
save fetchComments "${q}fetchComments=Yes&which=$heavy_seed&platform=PC"
save getUserUploads "$uploads_path&start=$((uploads_total / 2))&pop=25"
printf 'Vote counted' >"$work/static/rate"
printf 'OK' >"$work/static/addFav"
chmod -R a+rX "$work/static"
echo "answers: fetchComments of a seed with 100+ comments $(stat -c %s "$work/static/fetchComments") bytes," \
  "an upload page $(stat -c %s "$work/static/getUserUploads") bytes, news $(stat -c %s "$work/static/getNews") bytes"

nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes $server_cpu_count;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  default_type text/plain;
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
"${on_servers[@]}" "$nginx_bin" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
nginx_pid=$!
n="http://127.0.0.1:$nginx_port"
for _ in $(seq 100); do curl -sf "$n/ping" >/dev/null && break; sleep 0.1; done

# Lua for wrk: each thread draws its own random numbers; writers count their 200 answers.
cat >"$work/random.lua" <<LUA
local threads = {}
function setup(thread)
  table.insert(threads, thread)
  thread:set("id", #threads)
end
function init(args)
  kind = args[1]
  tag = args[2] or "r"
  math.randomseed(id * 7919 + os.time())
  heavy = {}
  for line in io.lines("$work/heavy") do heavy[#heavy + 1] = line end
  counter = 0
  acknowledged = 0
end
request = function()
  counter = counter + 1
  local seed = math.random($seeds)
  local device = tag .. id .. "x" .. counter
  local path
  if kind == "checkVotes" then
    path = "${q}checkVotes=d" .. math.random(1e6) .. "&which=" .. seed .. "&platform=PC"
  elseif kind == "fetchComments" then
    path = "${q}fetchComments=Yes&which=" .. heavy[math.random(#heavy)] .. "&platform=PC"
  elseif kind == "fetchCommentsAny" then
    path = "${q}fetchComments=Yes&which=" .. seed .. "&platform=PC"
  elseif kind == "getUserUploads" then
    path = "$uploads_path&pop=25&start=" .. math.random(0, $((uploads_total > 25 ? uploads_total - 25 : 0)))
  elseif kind == "rate" then
    path = "${q}rate=" .. math.random(5) .. "&which=" .. seed .. "&platform=PC&udid=" .. device
  elseif kind == "addFav" then
    path = "${q}addFav=Yes&which=" .. seed .. "&platform=PC&udid=" .. device
  else
    path = kind
  end
  return wrk.format("GET", path)
end
LUA
# Writers also count their 200 answers, which readers leave alone: wrk reads every answer into Lua once a
# script asks for them.
cp "$work/random.lua" "$work/writes.lua"
cat >>"$work/writes.lua" <<'LUA'
response = function(status)
  if status == 200 then acknowledged = acknowledged + 1 end
end
function done()
  local total = 0
  for _, thread in ipairs(threads) do total = total + (thread:get("acknowledged") or 0) end
  io.write("acknowledged " .. total .. "\n")
end
LUA

# One wrk run against a server: "requests/s p99 cpu-µs-per-request acknowledged".
measure() {
  local connections=$1 base=$2 pid=$3 what=$4 tag=${5:-}
  local before after out
  before=$(cpu_ticks "$pid")
  local script=$work/random.lua
  [ -n "$tag" ] && script=$work/writes.lua
  out=$("${on_client[@]}" wrk -t4 -c"$connections" -d"${duration}s" --timeout 10s --latency -s "$script" \
    "$base" -- "$what" $tag)
  after=$(cpu_ticks "$pid")
  local rate p99 requests
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  local cpu
  cpu=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v r="${requests:-0}" \
    'BEGIN { printf "%.0f", (r > 0 ? t * 1e6 / hz / r : 0) }')
  echo "${rate:-0} ${p99:-?} $cpu $(awk '/acknowledged/ {print $2}' <<<"$out")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

connection_counts="32 256"
requests="ping /ping ping
checkVotes checkVotes checkVotes
getNews ${q}getNews=Y getNews
fetchComments-100+ fetchComments fetchComments
fetchComments-any fetchCommentsAny fetchComments
getUserUploads getUserUploads getUserUploads
rate rate rate
addFav addFav addFav"
if [ "${ONLY:-}" = writes-under-reads ]; then
  connection_counts=32
  requests=$(grep -E '^(rate|addFav) ' <<<"$requests")
fi

printf '%-22s %5s %10s %10s %7s %9s %9s %12s\n' request conns nginx/s service/s ratio p99 'nginx p99' 'CPU µs s/n'
acknowledged_votes=0
acknowledged_favourites=0
declare -A alone
for connections in $connection_counts; do
  while read -r name what file; do
    [ -z "${REQUESTS:-}" ] || [[ " $REQUESTS " == *" $name "* ]] || continue
    # Measured warm, as a running service is: the seeds, lists and uploads it keeps have been asked for.
    if [ "$connections" = 32 ] && [ "$warmup" -gt 0 ] && [ "$name" != rate ] && [ "$name" != addFav ]; then
      "${on_client[@]}" wrk -t4 -c32 -d"${warmup}s" -s "$work/random.lua" "$s" -- "$what" >/dev/null
    fi
    nginx_result=$(measure "$connections" "$n" "$nginx_pid" "/$file")
    tag=""
    [ "$name" = rate ] && tag="v$connections"
    [ "$name" = addFav ] && tag="f$connections"
    result=$(measure "$connections" "$s" "$service_pid" "$what" $tag)
    read -r base_rate base_p99 base_cpu _ <<<"$nginx_result"
    read -r rate p99 cpu acknowledged <<<"$result"
    [ "$name" = rate ] && acknowledged_votes=$((acknowledged_votes + ${acknowledged:-0}))
    [ "$name" = addFav ] && acknowledged_favourites=$((acknowledged_favourites + ${acknowledged:-0}))
    [ "$connections" = 32 ] && alone[$name]=$rate
    printf '%-22s %5s %10s %10s %7s %9s %9s %12s\n' "$name" "$connections" "$base_rate" "$rate" \
      "$(ratio "$rate" "$base_rate")x" "$p99" "$base_p99" "$cpu / $base_cpu"
  done <<<"$requests"
done
[ -z "${REQUESTS:-}" ] || exit 0

# Writes at 32 connections while 256 connections read comments and upload pages.
for name in rate addFav; do
  prefix=$([ "$name" = rate ] && echo v || echo f)
  "${on_client[@]}" wrk -t2 -c128 -d"$((duration + 2))s" -s "$work/random.lua" "$s" -- fetchCommentsAny >/dev/null &
  reader_a=$!
  "${on_client[@]}" wrk -t2 -c128 -d"$((duration + 2))s" -s "$work/random.lua" "$s" -- getUserUploads >/dev/null &
  reader_b=$!
  sleep 1
  result=$(measure 32 "$s" "$service_pid" "$name" "${prefix}under")
  wait "$reader_a" "$reader_b" || true
  read -r rate p99 _ acknowledged <<<"$result"
  [ "$name" = rate ] && acknowledged_votes=$((acknowledged_votes + ${acknowledged:-0}))
  [ "$name" = addFav ] && acknowledged_favourites=$((acknowledged_favourites + ${acknowledged:-0}))
  echo "$name under 256 connections of reads: $rate/s, $(ratio "$rate" "${alone[$name]}")x of $name alone, p99 $p99"
done

# Every write answered 200 came from a device of its own, so each is one row.
sleep 1
stored_votes=$(sqlite3 "$store" "SELECT COUNT(*) FROM votes WHERE udid GLOB 'v*'")
stored_favourites=$(sqlite3 "$store" "SELECT COUNT(*) FROM favourites WHERE udid GLOB 'f*'")
echo "acknowledged votes $acknowledged_votes, in the store $stored_votes (lost $((acknowledged_votes > stored_votes ? acknowledged_votes - stored_votes : 0)));" \
  "acknowledged favourites $acknowledged_favourites, in the store $stored_favourites (lost $((acknowledged_favourites > stored_favourites ? acknowledged_favourites - stored_favourites : 0)))"

if [ "${ONLY:-}" = writes-under-reads ]; then
  exit 0
fi
if [ -n "${BIG_UPLOADS:-}" ]; then
  ping_at_scale
fi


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

echo "service RSS $(awk '/VmHWM/ {print $2, $3}' "/proc/$service_pid/status") at peak"

# 96 uploads of the largest body at once, from 96 devices, to a store of its own (the demo's pending
# uploads already fill the total quota).
if [ -x "$build/seedservice_load_bench" ]; then
  "$build/seedservice_load_bench" --write-upload-body "$work/body" >/dev/null
  "$service" demo --data "$work/uploads" --seeds-per-platform 100 --uploads-per-platform 0 --rows-only >/dev/null
  start_service "$work/uploads" "$work/uploads.out"
  uploader=$started_pid
  upload_port=$started_port
  started=$(date +%s.%N)
  for i in $(seq 96); do
    curl -s -o /dev/null -w '%{http_code}\n' --data-binary @"$work/body" \
      "http://127.0.0.1:$upload_port/seedscript.php?uploadSeed=Yes&version=1.8&platform=PC&udid=up$i&from=Ann&addText=Caves&seed=s$i" &
  done >"$work/codes"
  wait "${!}" 2>/dev/null || true
  while [ "$(wc -l <"$work/codes")" -lt 96 ]; do sleep 0.1; done
  echo "96 parallel uploads of $(stat -c %s "$work/body") bytes: $(grep -c '^200$' "$work/codes") stored in" \
    "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s, service RSS" \
    "$(awk '/VmHWM/ {print $2, $3}' "/proc/$uploader/status") at peak"
fi
