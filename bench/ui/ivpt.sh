#!/usr/bin/env bash
# The IVPT page with 20 study files of 5,000 records each, one run per build directory, side by
# side (for example a build of the previous version and the current one):
#   bench/ui/ivpt.sh [BUILD_DIR ...]        (default: build; needs the target orlune-testserver)
# Prints one JSON line of figures per build (see ivpt_bench.mjs). COUNT=n changes the file count.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$root/build")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$root/bench/ui/ivpt_files.mjs" "$work" "${COUNT:-20}"
echo "study files: $(ls "$work" | wc -l) x $(($(wc -l <"$work/study-01.csv") - 1)) records; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for b in "${builds[@]}"; do
  server=$(cd "$b" && pwd)/tools/testserver/orlune-testserver
  [[ -x $server ]] || { echo "no orlune-testserver in $b (build the target first)" >&2; exit 2; }
  printf '%s: ' "$b"
  (cd "$root/ui" && ORLUNE_TESTSERVER=$server node "$root/bench/ui/ivpt_bench.mjs" "$work"/*.csv)
done
