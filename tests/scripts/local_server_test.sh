#!/usr/bin/env bash
# The local record server of run.sh: its folder and files are the user's alone (also a folder
# left readable by an earlier start), no password reaches a command line, and a second start
# signs in with the account the first one made.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/share/Tarn/server"
mkdir -p "$data" "$work/bin"
chmod 755 "$work/share/Tarn/server"
touch "$data/server.log" && chmod 644 "$data/server.log"

# Every curl the script runs leaves its arguments in a log; the server's are read from ps.
real_curl="$(command -v curl)"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/argv.log"\nexec "%s" "$@"\n' "$work" "$real_curl" >"$work/bin/curl"
chmod +x "$work/bin/curl"
export PATH="$work/bin:$PATH" XDG_DATA_HOME="$work/share" TARN_LOCAL_SERVER_PORT=$((20000 + RANDOM % 20000))

start() {
  (
    source "$root/scripts/local_server.sh"
    local_server_start "$root" >"$work/out" || exit 1
    ps -o args= -p "$local_server_pid" >>"$work/argv.log"
    "$real_curl" -fs -X POST -H 'Content-Type: application/json' --data-binary @- \
      "$TARN_SERVER_URL/api/collections/users/auth-with-password" >/dev/null \
      < <(printf '{"identity":"%s","password":"%s"}' "$(sed -n 's/^user=//p' "$data/owner-account")" \
                 "$(sed -n 's/^password=//p' "$data/owner-account")")
  )
}

start || { echo "the first start failed: $(cat "$work/out")"; exit 1; }
password="$(sed -n 's/^password=//p' "$data/owner-account")"
grep -qx "Sign in as tarnowner with password $password" "$work/out" || { echo "unexpected output: $(cat "$work/out")"; exit 1; }
[ "$(stat -c %a "$data")" = 700 ] || { echo "the folder is $(stat -c %a "$data")"; exit 1; }
open="$(find "$data" -perm /077)"
[ -z "$open" ] || { echo "others may read: $open"; exit 1; }
if grep -qF -e "$password" -e '"password"' "$work/argv.log"; then
  echo "a password on a command line:"; cat "$work/argv.log"; exit 1
fi
grep -q -- 'serve --http=' "$work/argv.log" || { echo "the server's arguments were not seen"; exit 1; }

start || { echo "the second start failed: $(cat "$work/out")"; exit 1; }
grep -qx "Sign in as tarnowner with password $password" "$work/out" || { echo "a second start changed the account: $(cat "$work/out")"; exit 1; }
echo "kept private"
