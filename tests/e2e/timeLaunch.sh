#!/usr/bin/env bash
# A timed launch, as the launch bench makes it: the app ends by itself once its first screen is on show,
# having printed the wall clock at that moment, which lies between the readings taken around the run.
# A script or the tour, which run on a clock of their own, are refused beside it.
source "$(dirname "${BASH_SOURCE[0]}")/strict.sh"
build=$1
docs="$WORK/documents"
launch() { "$build/worldkeys" --headless --service "$SERVICE_URL" --documents "$docs" --time-launch "$@"; }

for run in first later; do
  before=$(date +%s%N)
  said=$(launch)
  after=$(date +%s%N)
  shown=$(sed -n 's/^first screen shown: \([0-9]*\)\.\([0-9]\{9\}\)$/\1\2/p' <<<"$said")
  [ -n "$shown" ] || { echo "the $run launch did not say when its first screen was shown: $said" >&2; exit 1; }
  ((before < shown && shown < after)) || { echo "the $run launch's clock reading $shown is not of its run" >&2; exit 1; }
done
[ -f "$docs/db.sqlite" ]

printf 'wait 10\n' >"$WORK/wait.script"
for other in "--script $WORK/wait.script" "--tour $WORK/tour"; do
  # shellcheck disable=SC2086
  if launch $other 2>"$WORK/refused.txt"; then
    echo "--time-launch was taken with $other" >&2
    exit 1
  fi
  grep -q "excludes" "$WORK/refused.txt"
done
