#!/usr/bin/env bash
# Starts a real seed service with a small demo catalogue on a free loopback port, runs the command with
# SERVICE_URL, WORK (a scratch folder), SOURCE_DIR (the repository) and SERVICE_PID (for a test that stops
# the service itself) set, and stops the service again.
# usage: withSeedService.sh BUILD_DIR COMMAND...
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
shift
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
log="$WORK/service.log"
# Made here, not by the service's redirection, which opens it only once the child runs.
: >"$log"

# SEEDSERVICE_PUBLISH names a folder under WORK the service publishes every export into.
publish=()
[ -n "${SEEDSERVICE_PUBLISH:-}" ] && publish=(--publish "$WORK/$SEEDSERVICE_PUBLISH")
"$build/seedservice" --data "$WORK/service" --demo --port 0 "${publish[@]}" >"$log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; rm -rf "$WORK"' EXIT

SERVICE_URL=
for _ in $(seq 1 300); do
  SERVICE_URL=$(sed -n 's/^seedservice listening on \(http[^ ]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$SERVICE_URL" ] && break
  kill -0 "$service" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
[ -n "$SERVICE_URL" ] || { cat "$log"; echo "seed service did not start" >&2; exit 1; }
SERVICE_PID=$service
export SERVICE_URL WORK SOURCE_DIR SERVICE_PID
"$@"
