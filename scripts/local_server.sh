# Sourced by run.sh: starts a local record server for the session (stopped when the sourcing
# shell exits) and exports TARN_SERVER_URL. Its folder holds every company's records, password
# hashes and the token-signing secret, so it is the user's alone; and no secret is ever put on
# a command line, where every user of the machine can read it (ps).
# TARN_LOCAL_SERVER_PORT changes the port (8090), for tests.

local_server_start() {
  local root="$1"
  local port="${TARN_LOCAL_SERVER_PORT:-8090}"
  local url="http://127.0.0.1:$port"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Tarn/server"
  local pocketbase="$root/.cache/pocketbase/package/pocketbase"
  (umask 077 && mkdir -p "$data")
  chmod -R go= "$data"  # also a folder made by an earlier, laxer start

  (umask 077 && exec "$pocketbase" serve --http="127.0.0.1:$port" --dir="$data" --migrationsDir="$root/server/migrations" \
    --hooksDir="$root/server/hooks" --hooksWatch=false --publicDir="$root/server/public" --automigrate=false >>"$data/server.log" 2>&1) &
  local_server_pid=$!
  # Waited for, so that the port is free again once the session has ended (a new start at once).
  trap 'kill "$local_server_pid" 2>/dev/null && wait "$local_server_pid" 2>/dev/null; true' EXIT
  # A first start runs every migration, which takes a while on a busy machine; a server that
  # exits (a port in use) ends the wait at once.
  local ready=""
  for _ in $(seq 1 600); do
    curl -fs "$url/api/health" >/dev/null 2>&1 && { ready=1; break; }
    kill -0 "$local_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$ready" ] || { echo "The local record server did not start; see $data/server.log" >&2; return 1; }
  export TARN_SERVER_URL="$url"

  # First start: a verified owner account with a random password kept in a file only the user
  # can read; later starts print the same account. Only the server's first administrator may
  # be made without signing in, so a refusal means someone else made one first.
  local account="$data/owner-account"
  if [ ! -f "$account" ]; then
    local user=tarnowner admin_email=admin@tarn.local password admin_password admin_token
    password="$(local_server_secret)"
    admin_password="$(local_server_secret)"
    printf '{"email":"%s","password":"%s","passwordConfirm":"%s"}' "$admin_email" "$admin_password" "$admin_password" |
      local_server_post "$url/api/admins" >/dev/null ||
      { echo "The local record server already has an administrator; remove $data to start afresh" >&2; return 1; }
    admin_token="$(printf '{"identity":"%s","password":"%s"}' "$admin_email" "$admin_password" |
      local_server_post "$url/api/admins/auth-with-password" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
    printf '{"username":"%s","name":"Owner","email":"owner@tarn.local","password":"%s","passwordConfirm":"%s","verified":true,"account_type":0,"isdeleted":false}' \
      "$user" "$password" "$password" | local_server_post "$url/api/collections/users/records" "$admin_token" >/dev/null
    (umask 077 && printf 'user=%s\npassword=%s\n' "$user" "$password" >"$account")
  fi
  echo "Record server: $TARN_SERVER_URL"
  echo "Sign in as $(sed -n 's/^user=//p' "$account") with password $(sed -n 's/^password=//p' "$account")"
}

local_server_secret() {
  head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20
}

# POSTs the JSON on stdin to $1, signed with the token $2 when given. The body and the header
# reach curl through stdin and a pipe, never its arguments.
local_server_post() {
  curl -fsS -X POST -H @<(printf '%s\n' 'Content-Type: application/json' ${2:+"Authorization: $2"}) --data-binary @- "$1"
}
