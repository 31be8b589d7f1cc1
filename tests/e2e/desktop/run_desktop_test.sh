#!/usr/bin/env bash
# One desktop test on a display of its own (Xvfb + openbox), so that tests can run in parallel.
#   run_desktop_test.sh SCENARIO ORLUNE ORLUNE_PROBE [DRAG_SOURCE]
set -euo pipefail
scenario=$1 orlune=$2 probe=$3 dragsrc=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

if [[ $scenario == no-display ]]; then
  err=$(mktemp)
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY "$orlune" 2>"$err" >/dev/null
  rc=$?
  set -e
  echo "exit status $rc; stderr: $(cat "$err")"
  msg=$(cat "$err"); rm -f "$err"
  [[ $rc == 101 && -n $msg ]] || { echo "FAIL: expected exit status 101 and a message"; exit 1; }
  exit 0
fi

work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  sleep 0.2
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
mkdir -p "$HOME"
# The window manager: ready once it manages the client list (wmctrl -l fails before that). On a
# loaded machine it has been seen to die while starting; start it again rather than run without.
start_window_manager() {
  local attempt wm
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 400); do
      wmctrl -l >/dev/null 2>&1 && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.05
    done
    kill "$wm" 2>/dev/null || true
  done
  cat "$work/openbox.log"
  echo "FAIL: the window manager did not start"
  exit 1
}
start_window_manager

fail() { echo "FAIL: $*"; exit 1; }

# Prints the ids of the visible windows titled exactly $1 (nothing when there is none). A window
# that goes away while xdotool walks the window tree makes its X connection fail (BadWindow) and
# xdotool exit; that search is made again instead of ending the test.
visible_windows() {
  local out
  for _ in $(seq 40); do
    out=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/xdotool.err") || true
    if ! grep -q 'X Error' "$work/xdotool.err"; then
      [[ -n $out ]] && printf '%s\n' "$out"
      return 0
    fi
    sleep 0.05
  done
  cat "$work/xdotool.err"
  fail "xdotool could not list the windows titled $1"
}

# Runs the probe with a script; its result line goes to $work/<name>.out.
run_probe() {
  local name=$1 script=$2
  shift 2
  timeout 240 "$probe" --script "$script" "$@" >"$work/$name.out" 2>"$work/$name.err" || {
    local rc=$?
    cat "$work/$name.err"
    fail "$name: probe exit status $rc"
  }
  cat "$work/$name.out"
}

# Checks a probe result with a Python expression over r (the script's value) and h (host facts).
check() {
  local name=$1 expr=$2
  python3 - "$work/$name.out" "$expr" <<'PY' || fail "$name: $2"
import json, sys
line = [l for l in open(sys.argv[1]) if l.startswith('{')][-1]
doc = json.loads(line)
res, h = doc['result'], doc['host']
if not res['ok']:
    print('script failed:', res['error']); sys.exit(1)
r = res['value']
ok = eval(sys.argv[2])
if not ok:
    print(json.dumps(r, ensure_ascii=False, indent=1)); sys.exit(1)
PY
}

# Closes the main window the way the window manager's close button does.
close_window() {
  local id
  for _ in $(seq 50); do
    id=$(visible_windows Orlune | head -1)
    [[ -n $id ]] && wmctrl -i -c "$id" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "could not ask the window manager to close the window"
}

wait_visible() {
  # Up to a minute: a cold start of the web view on a small, busy machine is slow.
  for _ in $(seq 1200); do
    [[ -n $(visible_windows Orlune) ]] && return 0
    sleep 0.05
  done
  return 1
}

case $scenario in
  startup)
    run_probe startup "$here/scripts/startup.js"
    check startup "h['showRequested'] and not h['shownBeforePageAsked']"
    check startup "r['origin'] == 'app://localhost' and r['href'].startswith('app://localhost/') and r['hasRoot']"
    check startup "r['version'] == '0.2.2' and r['name'] == 'Orlune' and r['title'] == 'Orlune'"
    check startup "r['notAllowed'] == 'window.close not allowed'"
    check startup "r['notFound'] == 'Command Write_File not found' and r['notFoundBlank'] == 'Command write_file  not found'"
    check startup "r['invalidArgs'] == 'invalid args \`path\` for command \`write_file\`: command write_file missing required key path'"
    check startup "r['wrongWindow'] == 'window not found' and 'Pixels' in r['badSize']"
    check startup "r['missing'].startswith('读取文件失败') or '(os error 2)' in r['missing']"
    check startup "r['bytesPayload'] == {'id': 2000000000, 'ok': False, 'error': 'invalid args \`path\` for command \`read_file_bytes\`: command read_file_bytes expected a value for key path but the IPC call used a bytes payload'}"
    check startup "len(r['monitors']) >= 1 and set(r['monitors'][0]) == {'name', 'position', 'size', 'scaleFactor'} and r['monitors'][0]['size']['width'] > 0"
    check startup "r['innerSize'] == {'width': round(900 * r['scale']), 'height': round(700 * r['scale'])}"
    check startup "r['resizeEvents'] >= 1 and r['lastResize'] == r['innerSize']"
    check startup "r['outerPosition']['x'] == 40 and r['outerPosition']['y'] == 60"
    check startup "not r['maximizedBefore'] and r['maximizedAfter'] and not r['minimized']"
    ;;
  close)
    "$orlune" >"$work/close.out" 2>&1 &
    pid=$!
    wait_visible || fail "the window never became visible"
    # The window icon compiled into the program: 32 x 32.
    id=$(visible_windows Orlune | head -1)
    icon=$(xprop -id "$id" _NET_WM_ICON 2>&1 | head -c 200)
    [[ $icon == *"Icon (32 x 32)"* ]] || fail "no 32 x 32 window icon: $icon"
    close_window
    rc=0
    timeout 30 tail --pid=$pid -f /dev/null || fail "the program did not end after the window closed"
    wait $pid || rc=$?
    [[ $rc == 0 ]] || { cat "$work/close.out"; fail "exit status $rc after closing the window"; }
    ;;
  close-busy)
    mkfifo "$work/fifo"
    exec 4<>"$work/fifo"  # a reader that never reads: the write waits for room for ever
    sed "s|@FIFO@|$work/fifo|" "$here/scripts/busy.js" >"$work/busy.js"
    "$probe" --script "$work/busy.js" --keep-open >"$work/busy.out" 2>"$work/busy.err" &
    pid=$!
    for _ in $(seq 600); do grep -q '"running"' "$work/busy.out" 2>/dev/null && break; sleep 0.05; done
    grep -q '"running"' "$work/busy.out" || { cat "$work/busy.err"; fail "the command was not started"; }
    close_window
    timeout 30 tail --pid=$pid -f /dev/null || fail "the program did not end while a command was running"
    rc=0
    wait $pid || rc=$?
    [[ $rc == 0 ]] || { cat "$work/busy.err"; fail "exit status $rc"; }
    ;;
  storage)
    run_probe write "$here/scripts/storage_write.js"
    # The page's storage belongs to the program, not to the file name it was started as.
    cp "$probe" "$work/renamed-program"
    probe=$work/renamed-program
    run_probe read "$here/scripts/storage_read.js"
    python3 - "$work/write.out" "$work/read.out" <<'PY' || fail "local storage was not kept"
import json, sys
w = json.loads(open(sys.argv[1]).read().splitlines()[-1])['result']['value']
r = json.loads(open(sys.argv[2]).read().splitlines()[-1])['result']['value']
print('wrote', w, 'read', r)
sys.exit(0 if w and w == r else 1)
PY
    [[ -d $XDG_DATA_HOME/orlune ]] || fail "no profile under \$XDG_DATA_HOME/orlune"
    ;;
  drop)
    [[ -n $dragsrc ]] || fail "no drag source given"
    echo a,b >"$work/data.csv"
    run_probe drop "$here/scripts/drop.js" &
    probe_job=$!
    wait_visible || fail "the window never became visible"
    sleep 1
    "$dragsrc" "$work/data.csv" >/dev/null 2>&1 &
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^dragsrc$' >/dev/null 2>&1 && break; sleep 0.05; done
    sleep 0.5
    read -r sx sy < <(wmctrl -lG | awk '/dragsrc/{print $3+$5/2, $4+$6/2}')
    read -r ox oy ow oh < <(wmctrl -lG | awk '/ Orlune$/{print $3, $4, $5, $6}')
    xdotool mousemove "$sx" "$sy" mousedown 1
    for _ in $(seq 20); do xdotool mousemove_relative 10 10; sleep 0.03; done
    tx=$((ox + ow / 2)) ty=$((oy + oh / 2))
    xdotool mousemove "$tx" "$ty"; sleep 0.3
    xdotool mousemove $((tx + 10)) $((ty + 10)); sleep 0.3
    xdotool mouseup 1
    wait $probe_job || fail "drop probe failed"
    check drop "r['drop']['paths'] == ['$work/data.csv'] and 'over' in r['events'] and r['events'][-1] == 'drop'"
    check drop "r['href'].startswith('app://localhost/')"
    ;;
  dialogs)
    mkdir -p "$work/out"
    sed "s|@DIR@|$work/out|" "$here/scripts/dialogs.js" >"$work/dialogs.js"
    run_probe dialogs "$work/dialogs.js" &
    probe_job=$!
    answer() {  # window title, keys
      local id
      for _ in $(seq 300); do
        id=$(visible_windows "$1" | head -1)
        [[ -n $id ]] && break
        sleep 0.05
      done
      [[ -n $id ]] || fail "no dialog titled $1"
      sleep 0.5
      for _ in $(seq 20); do
        xdotool windowactivate --sync "$id" >/dev/null 2>&1 && break
        sleep 0.2
      done
      xdotool key --clearmodifiers "$2"
    }
    answer probe-open Escape
    # window.confirm's box (below) carries the program's name, like the main window: the main
    # window is the one there while only other dialogs are open.
    main=$(visible_windows Orlune | head -1)
    answer probe-save Return
    answer probe-confirm Return
    other=
    for _ in $(seq 300); do
      other=$(visible_windows Orlune | grep -vx "$main" | head -1) || true
      [[ -n $other ]] && break
      sleep 0.05
    done
    [[ -n $other ]] || fail "window.confirm showed no native box"
    sleep 0.5
    for _ in $(seq 20); do xdotool windowactivate --sync "$other" >/dev/null 2>&1 && break; sleep 0.2; done
    xdotool key --clearmodifiers Escape
    wait $probe_job || fail "dialog probe failed"
    check dialogs "r['open'] is None and r['save'] == '$work/out/report.pdf' and r['confirm'] is True"
    check dialogs "r['pageConfirmIsPromise'] and r['pageConfirm'] is False"
    check dialogs "r['badOptions'].startswith('invalid args \`options\` for command \`plugin:dialog|open\`')"
    ;;
  report-worker)
    run_probe worker "$here/scripts/report_worker.js"
    check worker "r['ready'] == 'ready' and r['origin'] == 'app://localhost'"
    check worker "r['pdf'] == {'kind': 'done', 'head': '%PDF', 'cjkFont': True}"
    check worker "r['excel'] == {'kind': 'done', 'head': 'PK\\x03\\x04'}"
    check worker "r['broken'] == {'kind': 'failed', 'id': 3, 'message': '报表的第一部分必须指定工作表'}"
    ;;
  large-reply)
    # About 6 MB of reply: Chinese and four-byte characters throughout, so that cuts fall after them.
    python3 - "$work/large.csv" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    f.write('编号,组别,给药前,给药后,备注,__proto__\n')
    for i in range(1, 40001):
        f.write(f'{i},{"T" if i % 2 else "R"},{50 + (i * 7919 % 1000) / 97:.7f},{49 + (i * 104729 % 1000) / 89:.7f},样品😀{i % 13},{i % 3}\n')
PY
    printf '__proto__,组别\n1.5,A\n,B\n' >"$work/small.csv"
    sed -e "s|@CSV@|$work/large.csv|" -e "s|@SMALL@|$work/small.csv|" "$here/scripts/large_reply.js" >"$work/large_reply.js"
    run_probe large "$work/large_reply.js"
    echo "largest heartbeat gap while fetching and assembling: $(python3 -c "import json,sys; print(json.loads(open(sys.argv[1]).read().splitlines()[-1])['result']['value']['assemblyGapMs'])" "$work/large.out") ms"
    check large "r['ok'] and not r['valueInline'] and r['cuts'] > 10 and r['refetchFails']"
    check large "r['rows'] == 40000 and r['sameAsParse'] and r['sameAsProbe']"
    check large "r['lastRow'] == {'编号': 40000, '组别': 'R', '给药前': 50, '给药后': 49, '备注': '样品😀12', '__proto__': 1}"
    check large "r['largeKept'] and r['smallEnvelope'] == ['id', 'json', 'ok'] and r['smallKept'] == [1.5, None]"
    check large "r['eventKept'] == [{'x': 1}, 2]"
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS $scenario"
