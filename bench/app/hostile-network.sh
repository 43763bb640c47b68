#!/usr/bin/env bash
# The real app against a service that misbehaves: how many requests it makes and how much CPU it uses in
# its first seconds, on a first run (nothing on the device yet).
#
#   bench/app/hostile-network.sh BUILD_DIR [MODE...] [--seconds N]
#
# MODE: stall | reset | garbage | cut | endless (default: all of them). BUILD_DIR holds worldkeys and
# hostile_service (HOSTILE_SERVICE overrides it, to measure an older worldkeys against this one).
set -euo pipefail

build=$1
shift
seconds=10
modes=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    *) modes+=("$1"); shift ;;
  esac
done
[ ${#modes[@]} -eq 0 ] && modes=(stall reset garbage cut endless)

app=$build/worldkeys
service=${HOSTILE_SERVICE:-$build/hostile_service}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait %d\n' $((seconds * 1000)) >"$work/wait.script"

printf '%-8s %10s %12s %10s\n' mode db.sqlite "CPU seconds" "peak MB"
for mode in "${modes[@]}"; do
  "$service" "$mode" >"$work/service.out" &
  service_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/service.out" && break; sleep 0.05; done
  url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/service.out")
  rm -rf "$work/docs"
  /usr/bin/time -f '%U %S %M' -o "$work/time" \
    "$app" --headless --documents "$work/docs" --service "$url" --script "$work/wait.script" >/dev/null 2>&1 || true
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  requests=$(sed -n 's/.*db.sqlite \([0-9]*\),.*/\1/p' "$work/service.out")
  read -r user system peak <"$work/time"
  printf '%-8s %10s %12.2f %10d\n' "$mode" "$requests" "$(echo "$user + $system" | bc)" $((peak / 1024))
done
