#!/usr/bin/env bash
# Runs one of the Python checks (json_check.py, decode_interactive.py); a
# missing python3 skips the test (status 77), or fails it when CI is "true".
set -euo pipefail
if ! command -v python3 > /dev/null; then
  if [ "${CI:-}" = true ]; then echo "FAIL: python3 is not installed"; exit 1; fi
  echo "SKIP: python3 is not installed"
  exit 77
fi
exec python3 "$@"
