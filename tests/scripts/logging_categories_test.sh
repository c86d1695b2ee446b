#!/usr/bin/env bash
# The project's messages go through its logging categories (src/platform/core/log_categories.h,
# src/app/domain/log_categories.h), so each area can be switched on or off as a unit: a bare
# qDebug/qInfo/qWarning/qCritical bypasses them. qFatal, which ends the process, may stay.
set -u
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd)"
if grep -rnE --include='*.cpp' --include='*.h' '(^|[^A-Za-z0-9_])q(Debug|Info|Warning|Critical)[[:space:]]*\(' "$src"; then
    echo "bare Qt message calls: use qCDebug/qCInfo/qCWarning/qCCritical with a category"
    exit 1
fi
exit 0
