#!/usr/bin/env bash
# Folders inside src/app depend downward only: a file may include its own folder's headers and
# those of a folder of a lower rank (or of the same rank, where two folders sit side by side).
# The engines (utils) sit below the server connection, which signs in and syncs with them.
# Modules sit side by side and reach one another only through the requests of app/widgets: a
# module includes no other module's header.
set -u
app="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/app" && pwd)"
declare -A rank=([domain]=0 [database]=1 [utils]=2 [connection]=3 [widgets]=4 [modules]=5 [routes]=6)
status=0
for folder in "$app"/*/; do
    name=$(basename "$folder")
    if [ -z "${rank[$name]+set}" ]; then
        echo "src/app/$name has no rank in $0"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        [[ $hit =~ \#[[:space:]]*include[[:space:]]*\"app/([a-z_]+)/ ]] && target=${BASH_REMATCH[1]} || target=
        if [ -z "$target" ] || [ -z "${rank[$target]+set}" ] || [ "${rank[$target]}" -gt "${rank[$name]}" ]; then
            echo "upward include: ${hit#"$app"/}"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "$folder")
done
# A module's own folder is modules/<name>; an include of modules/<other> crosses to a neighbour.
while IFS= read -r hit; do
    file=${hit#"$app"/modules/}
    own=${file%%/*}
    [[ $hit =~ \#[[:space:]]*include[[:space:]]*\"app/modules/([A-Za-z0-9_]+)/ ]] && target=${BASH_REMATCH[1]} || target=
    if [ "$target" != "$own" ]; then
        echo "include across modules (open the screen through its request): ${hit#"$app"/}"
        status=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/modules/' "$app/modules")
# A relative path could climb out of its folder unseen by the checks above.
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' "$app"; then
    echo "relative includes that climb a folder: spell them from app/"
    status=1
fi
exit $status
