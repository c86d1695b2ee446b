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

  # First start: a verified owner account with a random password kept in a file only the user
  # can read; later starts print the same account.
  account="$data/owner-account"
  if [ ! -f "$account" ]; then
    user=tarnowner
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)"
    admin_email=admin@tarn.local
    admin_password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)"
    "$pocketbase" admin create "$admin_email" "$admin_password" --dir="$data" >/dev/null
    admin_token="$(curl -fs -X POST -H 'Content-Type: application/json' \
      -d "{\"identity\":\"$admin_email\",\"password\":\"$admin_password\"}" \
      http://127.0.0.1:8090/api/admins/auth-with-password | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
    curl -fs -X POST -H 'Content-Type: application/json' -H "Authorization: $admin_token" \
      -d "{\"username\":\"$user\",\"name\":\"Owner\",\"email\":\"owner@tarn.local\",\"password\":\"$password\",\"passwordConfirm\":\"$password\",\"verified\":true,\"account_type\":0,\"isdeleted\":false}" \
      http://127.0.0.1:8090/api/collections/users/records >/dev/null
    (umask 077; printf 'user=%s\npassword=%s\n' "$user" "$password" >"$account")
    chmod 600 "$account"
  fi
  echo "Record server: $TARN_SERVER_URL"
  echo "Sign in as $(sed -n 's/^user=//p' "$account") with password $(sed -n 's/^password=//p' "$account")"
fi

"$root/build/src/tarn" "$@"
