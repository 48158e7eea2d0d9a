#!/bin/sh
# Validates a desktop entry: errors and warnings fail; hints (such as an entry listed under two
# main menu categories) are only shown.
out=$(desktop-file-validate "$1" 2>&1)
rc=$?
[ -n "$out" ] && printf '%s\n' "$out"
[ "$rc" -eq 0 ] || exit "$rc"
if printf '%s\n' "$out" | grep -E ': (error|warning): ' >/dev/null; then
    exit 1
fi
echo "$1: valid"
