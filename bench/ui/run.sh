#!/usr/bin/env bash
# The t-test page with a 128,906-row study file (about 5 MB), one run per build directory, side by
# side (for example a build of the previous version and the current one):
#   bench/ui/run.sh [BUILD_DIR ...]        (default: build; needs the target orlune-testserver)
# Prints one JSON line of figures per build (see ttest_bench.mjs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$root/build")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$root/bench/ui/make_csv.mjs" "$work/study.csv"
echo "study file: $(wc -l <"$work/study.csv") lines, $(stat -c %s "$work/study.csv") bytes; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for b in "${builds[@]}"; do
  server=$(cd "$b" && pwd)/tools/testserver/orlune-testserver
  [[ -x $server ]] || { echo "no orlune-testserver in $b (build the target first)" >&2; exit 2; }
  printf '%s: ' "$b"
  (cd "$root/ui" && ORLUNE_TESTSERVER=$server node "$root/bench/ui/ttest_bench.mjs" "$work/study.csv")
done
