#!/bin/sh
# Checks the exact output of orlune-invoke for a few calls: usage: invoke_output.sh ORLUNE_INVOKE
set -u
invoke=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# check NAME COMMAND ARGS-JSON EXPECTED-LINE
check() {
  printf '%s\n' "$4" > "$dir/expected"
  printf '%s' "$3" | "$invoke" "$2" > "$dir/got" 2> "$dir/stderr"
  if ! cmp -s "$dir/expected" "$dir/got"; then
    echo "FAIL $1"; echo "  expected: $(cat "$dir/expected")"; echo "  got:      $(cat "$dir/got")"
    failed=1
  fi
}

check "write_file without arguments" write_file '{}' \
  '{"ok":false,"error":"invalid args `path` for command `write_file`: command write_file missing required key path"}'

printf 'A\000\377' > "$dir/three"
check "read_file_bytes" read_file_bytes "{\"path\":\"$dir/three\"}" '{"ok":true,"value":[65,0,255]}'

check "write_file" write_file "{\"path\":\"$dir/out\",\"contents\":[104,105]}" '{"ok":true,"value":null}'
[ "$(cat "$dir/out")" = hi ] || { echo "FAIL write_file content"; failed=1; }

check "unknown command" Write_file '{}' '{"ok":false,"error":"Command Write_file not found"}'

# Numbers in the shortest form that reads back: 1e-7, not 1e-07.
printf '%s' '{"dataList":[[1,1,"T",1e-7,2],[1,2,"T",3,4],[1,1,"R",5,6],[1,2,"R",7,8.5],[2,1,"T",1,1],[2,2,"T",2,2],[2,1,"R",3,3],[2,2,"R",4,4]]}' \
  | "$invoke" calculate_ivpt > "$dir/ivpt" 2> "$dir/stderr"
for want in '{"ok":true,' '"value":1e-7,' '"test_values":[1e-7,3.0]'; do
  grep -qF "$want" "$dir/ivpt" || { echo "FAIL calculate_ivpt: no $want in $(head -c 300 "$dir/ivpt")"; failed=1; }
done

exit $failed
