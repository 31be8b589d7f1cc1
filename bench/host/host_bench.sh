#!/usr/bin/env bash
# Desktop host figures under Xvfb + openbox:
#  - time from process start to the main window being visible (the page shows it), median of 5;
#  - 1,000 sequential IPC round trips from the page (host operation; program command).
#   bench/host/host_bench.sh [BUILD_DIR]      (needs the targets orlune and orlune-probe)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
orlune=$build/src/host/orlune
probe=$build/tests/e2e/desktop/orlune-probe
[[ -x $orlune && -x $probe ]] || { echo "build the targets orlune and orlune-probe first" >&2; exit 2; }

if [[ -z ${ORLUNE_BENCH_DISPLAY:-} ]]; then
  exec env ORLUNE_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; sleep 0.2; rm -rf "$work" 2>/dev/null || true' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache NO_AT_BRIDGE=1 GDK_BACKEND=x11
mkdir -p "$HOME"
openbox >/dev/null 2>&1 &
for _ in $(seq 200); do wmctrl -l >/dev/null 2>&1 && break; sleep 0.05; done

now_ms() { date +%s%3N; }
times=()
for run in 1 2 3 4 5; do
  t0=$(now_ms)
  "$orlune" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name '^Orlune$' >/dev/null 2>&1; do sleep 0.01; done
  times+=($(( $(now_ms) - t0 )))
  wmctrl -c Orlune
  wait $pid || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "start to visible window: median ${median} ms (runs: ${times[*]} ms)"

head -c 1024 /dev/urandom >"$work/1k.bin"
sed "s|@FILE@|$work/1k.bin|" "$root/bench/host/ipc_round_trips.js" >"$work/ipc.js"
"$probe" --script "$work/ipc.js" 2>/dev/null | python3 -c '
import json, sys
r = json.loads(sys.stdin.read().splitlines()[-1])["result"]
if not r["ok"]: sys.exit("benchmark script failed: " + r["error"])
v = r["value"]
print("%d sequential IPC round trips: host operation %.0f ms (%.3f ms each); read_file_bytes of 1 KiB %.0f ms (%.3f ms each)"
      % (v["n"], v["hostMs"], v["hostMs"] / v["n"], v["commandMs"], v["commandMs"] / v["n"]))
'
