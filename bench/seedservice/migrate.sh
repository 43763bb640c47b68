#!/usr/bin/env bash
# Times `seedservice migrate` of a demo store (100,000 seeds per platform and 33,334 user uploads per
# platform by default) from SQLite into a PostgreSQL server the script starts, and prints its per-table
# counts and the time it took.
# Usage: bench/seedservice/migrate.sh [build-dir]; SEEDS and UPLOADS may be set.
set -euo pipefail
build=${1:-build}
seeds=${SEEDS:-100000}
uploads=${UPLOADS:-33334}
service=$build/seedservice
[ -x "$service" ] || { echo "no $service; build it first" >&2; exit 1; }
scratch_postgres="$(dirname "${BASH_SOURCE[0]}")/../../scripts/scratch-postgres"

work=$(mktemp -d)
trap '"$scratch_postgres" stop "$work/postgres"; rm -rf "$work"' EXIT
chmod 755 "$work"
"$service" demo --data "$work/data" --seeds-per-platform "$seeds" --uploads-per-platform "$uploads" --rows-only >/dev/null
echo "SQLite store: $(du -h "$work/data/store.sqlite" | cut -f1)"
url=$("$scratch_postgres" start "$work/postgres" worldkeys) || { code=$?; echo "$url"; [ "$code" -eq 77 ] && exit 0; exit "$code"; }
"$service" migrate --from "sqlite:$work/data" --to "$url"
