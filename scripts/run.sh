#!/usr/bin/env bash
# Installs what is missing, builds the application alone (tests and benchmarks are built by
# test.sh), and opens Tarn. Without a configured record server
# (TARN_SERVER_URL), a local one is started on 127.0.0.1:8090 for the session.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" tarn

if [ -z "${TARN_SERVER_URL:-}" ]; then
  source "$root/scripts/local_server.sh"
  local_server_start "$root"
fi

"$root/build/src/tarn" "$@"
