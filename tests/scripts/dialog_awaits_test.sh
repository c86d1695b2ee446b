#!/usr/bin/env bash
# Dialogs are awaited through nav::dialogFinished (src/platform/widgets/dialog_wait.h) only. QCoro's
# own wait on a dialog's "finished" resumes through a call bound to the dialog, and a dialog that
# deletes itself when a user's click closes it drops that call: the waiting code never returns.
set -u
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd)"
found=$(grep -rnE --include='*.cpp' --include='*.h' 'qCoro\([^;]*QDialog::finished' "$src" | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
if [ -n "$found" ]; then
    echo "$found"
    echo "a dialog awaited through qCoro: use co_await nav::dialogFinished(dialog)"
    exit 1
fi
exit 0
