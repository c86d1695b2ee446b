#!/usr/bin/env bash
# Makes sure the CUPS scheduler runs and a PDF printer queue exists (default name TarnPDF), so
# that the printer picker and label printing have a real printer to list and print to.
# With a device URI as second argument (an IPP Everywhere printer, ipp://HOST:PORT/ipp/print),
# the queue is made for that printer instead, from what the printer says it supports.
# Exits with a message on standard error and code 1 when CUPS cannot be started.
set -euo pipefail

queue="${1:-TarnPDF}"
device="${2:-}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo -n)

fail() { echo "cups: $*" >&2; exit 1; }
running() { lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }

command -v lpstat >/dev/null 2>&1 || fail "lpstat is not installed (cups-client)"
# Two schedulers side by side each take over the one socket with a state of their own, and every
# queue and job made through the first vanishes. So callers (tests run many at once) start it
# under one lock, and only when no cupsd process exists at all: a busy one answers slowly, and one
# shutting down is waited for before it is replaced.
if ! running; then
  command -v cupsd >/dev/null 2>&1 || fail "cupsd is not installed (cups)"
  exec 9>"${TMPDIR:-/tmp}/tarn-cupsd.lock"
  flock 9
  for _ in $(seq 100); do
    running && break
    if ! pgrep -x cupsd >/dev/null 2>&1; then
      "${sudo_cmd[@]}" cupsd 9>&- >/dev/null 2>&1 || fail "cupsd cannot be started"
    fi
    sleep 0.2
  done
  flock -u 9
  exec 9>&-
  running || fail "the scheduler was started but does not answer"
fi

if [ -n "$device" ]; then
  "${sudo_cmd[@]}" lpadmin -p "$queue" -E -v "$device" -m everywhere >/dev/null 2>&1 ||
    fail "the queue $queue cannot be created for the printer at $device"
  lpstat -v "$queue" >/dev/null 2>&1 || fail "the queue $queue was created but is not listed"
  # The scheduler makes the queue's driver from the printer's answers after lpadmin returns; until
  # then the queue is a raw one that would send the printer whatever it is given.
  for _ in $(seq 100); do
    lpoptions -p "$queue" 2>/dev/null | grep -q "printer-make-and-model='Local Raw Printer'" || break
    sleep 0.2
  done
  ! lpoptions -p "$queue" 2>/dev/null | grep -q "printer-make-and-model='Local Raw Printer'" ||
    fail "the queue $queue was not given a driver for the printer at $device"
elif ! lpstat -v "$queue" >/dev/null 2>&1; then
  models="$(lpinfo -m 2>/dev/null || true)"
  driver="$(awk '/CUPS-PDF_opt\.ppd/ { print $1; exit }' <<<"$models")"
  [ -n "$driver" ] || driver="$(awk 'tolower($0) ~ /cups-pdf/ { print $1; exit }' <<<"$models")"
  [ -n "$driver" ] || fail "no cups-pdf driver is installed (printer-driver-cups-pdf)"
  "${sudo_cmd[@]}" lpadmin -p "$queue" -v cups-pdf:/ -m "$driver" -E >/dev/null 2>&1 ||
    fail "the queue $queue cannot be created with $driver"
  lpstat -v "$queue" >/dev/null 2>&1 || fail "the queue $queue was created but is not listed"
fi
