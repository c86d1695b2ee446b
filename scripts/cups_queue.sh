#!/usr/bin/env bash
# Makes sure the CUPS scheduler runs and a PDF printer queue exists (default name TarnPDF), so
# that the printer picker and label printing have a real printer to list and print to.
# Exits with a message on standard error and code 1 when CUPS cannot be started.
set -euo pipefail

queue="${1:-TarnPDF}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo -n)

fail() { echo "cups: $*" >&2; exit 1; }
running() { lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }

command -v lpstat >/dev/null 2>&1 || fail "lpstat is not installed (cups-client)"
if ! running; then
  command -v cupsd >/dev/null 2>&1 || fail "cupsd is not installed (cups)"
  "${sudo_cmd[@]}" cupsd >/dev/null 2>&1 || fail "cupsd cannot be started"
  for _ in $(seq 50); do
    running && break
    sleep 0.2
  done
  running || fail "the scheduler was started but does not answer"
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  models="$(lpinfo -m 2>/dev/null || true)"
  driver="$(awk '/CUPS-PDF_opt\.ppd/ { print $1; exit }' <<<"$models")"
  [ -n "$driver" ] || driver="$(awk 'tolower($0) ~ /cups-pdf/ { print $1; exit }' <<<"$models")"
  [ -n "$driver" ] || fail "no cups-pdf driver is installed (printer-driver-cups-pdf)"
  "${sudo_cmd[@]}" lpadmin -p "$queue" -v cups-pdf:/ -m "$driver" -E >/dev/null 2>&1 ||
    fail "the queue $queue cannot be created with $driver"
  lpstat -v "$queue" >/dev/null 2>&1 || fail "the queue $queue was created but is not listed"
fi
