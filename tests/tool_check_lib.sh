# Shared by the tool-check scripts: failing with a message, and skipping
# (status 77) when a tool is missing, except under CI, where that fails.

fail() { echo "FAIL: $*"; exit 1; }

need() {
  for program in "$@"; do
    command -v "$program" > /dev/null && continue
    if [ "${CI:-}" = true ]; then fail "$program is not installed"; fi
    echo "SKIP: $program is not installed"
    exit 77
  done
}
