#!/usr/bin/env bash
# Builds one libFuzzer target per table reader (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a bounded time, starting from the committed fixtures.
#
#   tests/fuzz/run.sh [SECONDS_PER_TARGET]     (default 60; build in build-fuzz/)
#
# Targets: one per file format (the whole file as input), and the ods content.xml and the xlsx
# worksheet XML on their own (packed into a workbook by the target), so that mutations reach the
# XML scanners without passing through compressed data.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out"
cxx=${CXX_FUZZ:-clang++-14}
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I src)
sources=(src/app/number_text.cpp src/import/records.cpp src/import/limits.cpp src/import/text_pool.cpp src/import/text.cpp
         src/import/validation.cpp src/import/csv.cpp src/import/file_bytes.cpp src/import/sheet_common.cpp src/import/xml_scan.cpp
         src/import/xlsx.cpp src/import/xlsb.cpp src/import/ods.cpp src/import/xls.cpp src/import/workbook.cpp
         src/import/table_reader.cpp src/import/json_writer.cpp src/import/iso_date.cpp src/import/workbook_sheets.cpp
         src/import/header_notes.cpp src/import/column_names.cpp)
libs=($(pkg-config --libs libzip icu-uc icu-i18n))

# The reader sources are compiled once, with the sanitizers and coverage, then linked per target;
# all of them again whenever any source or header of the module is newer than the stamp.
newest=$(ls -t src/import/* src/app/json.hpp src/app/number_text.* | head -1)
rebuild=0
[[ -f "$out/objects.stamp" && ! "$newest" -nt "$out/objects.stamp" ]] || rebuild=1
objs=()
for s in "${sources[@]}"; do
  o="$out/$(basename "${s%.cpp}").o"
  if [[ $rebuild -eq 1 || ! -f "$o" ]]; then
    "$cxx" "${flags[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address,undefined}" -c "$s" -o "$o"
  fi
  objs+=("$o")
done
touch "$out/objects.stamp"

data=tests/native/import/data
status=0
passed=0
failed=0
for target in csv:0:csv xlsx:1:xlsx xlsb:2:xlsb ods:3:ods xls:4:xls ods_xml:5:ods.content.xml xlsx_sheet_xml:6:xlsx.sheet.xml; do
  IFS=: read -r name id ext <<<"$target"
  bin="$out/fuzz_$name"
  "$cxx" "${flags[@]}" -DORLUNE_FUZZ_FORMAT="$id" tests/fuzz/fuzz_table.cpp "${objs[@]}" "${libs[@]}" -o "$bin"
  corpus="$out/corpus_$name"
  mkdir -p "$corpus"
  case "$ext" in
    *.xml) # the XML part of each fixture of that format
      python3 - "$data" "$corpus" "${ext%%.*}" <<'PY'
import glob, os, sys, zipfile
data, corpus, fmt = sys.argv[1:]
part = "content.xml" if fmt == "ods" else "xl/worksheets/sheet1.xml"
for f in glob.glob(os.path.join(data, "*." + fmt)):
    with zipfile.ZipFile(f) as z, open(os.path.join(corpus, os.path.basename(f) + ".xml"), "wb") as o:
        o.write(z.read(part))
PY
      ;;
    *) cp -n "$data"/*."$ext" "$corpus"/ 2>/dev/null || true ;;
  esac
  echo "== fuzz $name for ${seconds}s"
  # -rss_limit_mb, -malloc_limit_mb: a reader that grows past its limits fails here.
  if ! ASAN_OPTIONS=detect_leaks=1 "$bin" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=262144 \
       -timeout=30 -print_final_stats=1 -artifact_prefix="$out/" >"$out/fuzz_$name.log" 2>&1; then
    echo "fuzz $name found a fault:"; tail -40 "$out/fuzz_$name.log"; status=1
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$out/fuzz_$name.log" | tr '\n' ' '; echo
  fi
done
echo "$passed passed, $failed failed"
exit $status
