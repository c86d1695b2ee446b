#!/usr/bin/env bash
# Folders inside src/app depend downward only: a file may include its own folder's headers and
# those of a folder of the same or a lower rank. Engines (utils) and connection sit side by side.
set -u
app="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/app" && pwd)"
declare -A rank=([domain]=0 [database]=1 [utils]=2 [connection]=2 [widgets]=3 [modules]=4 [routes]=5)
status=0
for folder in "$app"/*/; do
    name=$(basename "$folder")
    if [ -z "${rank[$name]+set}" ]; then
        echo "src/app/$name has no rank in $0"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        target=$(sed -E 's#.*\#include "app/([a-z_]+)/.*#\1#' <<<"$hit")
        if [ -z "${rank[$target]+set}" ] || [ "${rank[$target]}" -gt "${rank[$name]}" ]; then
            echo "upward include: ${hit#"$app"/}"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "$folder")
done
# A relative path could climb out of its folder unseen by the check above.
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' "$app"; then
    echo "relative includes that climb a folder: spell them from app/"
    status=1
fi
exit $status
