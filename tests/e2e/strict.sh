# Sourced by the end-to-end scripts: each stops at its first failing command and names it, so that no
# failure ends a run in silence.
set -Eeuo pipefail
trap 'status=$?; echo "${BASH_SOURCE[0]}:${LINENO}: failed with exit $status (its last command: ${BASH_COMMAND})" >&2' ERR
