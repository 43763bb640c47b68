#!/usr/bin/env bash
# The real app against a service that misbehaves: how many requests it makes, how much CPU and memory it
# uses in its first seconds, on a first run (nothing on the device yet).
#
#   bench/app/hostile-network.sh BUILD_DIR [MODE...] [--seconds N]
#
# MODE: stall | reset | garbage | cut | endless (the catalogue download) and jpeg-bomb | svg-bomb |
# html-shot (a seed page whose screenshots are a 16000 x 16000 JPEG header, a 30000 x 30000 SVG or a page,
# opened twice); default: all of them. BUILD_DIR holds worldkeys and hostile_service (HOSTILE_SERVICE
# overrides it, to measure an older worldkeys against this one).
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
[ ${#modes[@]} -eq 0 ] && modes=(stall reset garbage cut endless jpeg-bomb svg-bomb html-shot)

app=$build/worldkeys
service=${HOSTILE_SERVICE:-$build/hostile_service}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait %d\n' $((seconds * 1000)) >"$work/wait.script"
# The seed page is opened, left and opened again: the second visit asks again for what the first refused.
cat >"$work/pictures.script" <<SCRIPT
until-text "hostile1" 10000
tap "hostile1"
until-text "Seed:" 10000
wait $((seconds * 500))
tap 30,42
until-text "hostile1" 5000
tap "hostile1"
until-text "Seed:" 10000
wait $((seconds * 500))
SCRIPT

printf '%-10s %10s %12s %12s %10s %7s\n' mode db.sqlite screenshots "CPU seconds" "peak MB" script
for mode in "${modes[@]}"; do
  "$service" "$mode" >"$work/service.out" &
  service_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/service.out" && break; sleep 0.05; done
  url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/service.out")
  rm -rf "$work/docs"
  script=$work/wait.script
  case $mode in jpeg-bomb | svg-bomb | html-shot) script=$work/pictures.script ;; esac
  outcome=ok
  /usr/bin/time -f '%U %S %M' -o "$work/time" \
    "$app" --headless --documents "$work/docs" --service "$url" --script "$script" >"$work/app.out" 2>&1 ||
    outcome=failed
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  requests=$(sed -n 's/.*db.sqlite \([0-9]*\),.*/\1/p' "$work/service.out")
  screenshots=$(sed -n 's/.*screenshots \([0-9]*\),.*/\1/p' "$work/service.out")
  read -r user system peak < <(tail -1 "$work/time")
  printf '%-10s %10s %12s %12.2f %10d %7s\n' "$mode" "$requests" "$screenshots" "$(echo "$user + $system" | bc)" \
    $((peak / 1024)) "$outcome"
  [ "$outcome" = ok ] || sed 's/^/    /' "$work/app.out" | tail -5
done
