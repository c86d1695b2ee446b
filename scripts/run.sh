#!/usr/bin/env bash
# Installs what is missing, builds, and opens Tarn. Without a configured record server
# (TARN_SERVER_URL), a local one is started on 127.0.0.1:8090 for the session.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"

if [ -z "${TARN_SERVER_URL:-}" ]; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/Tarn/server"
  mkdir -p "$data"
  pocketbase="$root/.cache/pocketbase/package/pocketbase"
  flags=(--dir="$data" --migrationsDir="$root/server/migrations" --publicDir="$root/server/public" --automigrate=false)
  "$pocketbase" serve --http=127.0.0.1:8090 "${flags[@]}" >"$data/server.log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    curl -fs http://127.0.0.1:8090/api/health >/dev/null 2>&1 && break
    sleep 0.1
  done
  export TARN_SERVER_URL=http://127.0.0.1:8090
fi

"$root/build/src/tarn" "$@"
