#!/usr/bin/env bash
# Runs one automation script against the real app and a real seed service over loopback.
# usage: runScript.sh BUILD_DIR SCRIPT
set -euo pipefail
build=$1
script=$2
work=$(mktemp -d)
log="$work/service.log"

"$build/seedservice" --data "$work/service" --demo --seeds-per-platform 120 --port 0 >"$log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; rm -rf "$work"' EXIT

url=
for _ in $(seq 1 300); do
  url=$(sed -n 's/^seedservice listening on \(http[^ ]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$url" ] && break
  kill -0 "$service" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { cat "$log"; echo "seed service did not start" >&2; exit 1; }

"$build/worldkeys" --headless --service "$url" --documents "$work/documents" --script "$script"
