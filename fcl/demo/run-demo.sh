#!/usr/bin/env bash
# The demonstration: simulated V1720 and V1724 raw data compressed with every
# code family, an event file that keeps only the compressed products, read
# back in a second job, expanded and compared fragment by fragment with the
# raw data simulated again; then the compression ratios.
#
#   bash fcl/demo/run-demo.sh <build-dir>
#
# Works in <build-dir>/demo, emptied first (DEMO_DIR names another work
# directory, which must be empty or absent). Each
# stage is one function stage_<name>, run in the order of STAGES; a stage
# that fails stops the demo with the end of its job's standard error.
# DEMO_EVENTS sets the number of simulated events (default 300).
set -euo pipefail

build=$(cd "${1:?usage: run-demo.sh <build-dir>}" && pwd)
demo_fcl=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=${DEMO_DIR:-$build/demo}
events=${DEMO_EVENTS:-300}

# The jobs' includes come from this directory only.
export FHICL_FILE_PATH="$demo_fcl"

STAGES=(exp_compress exp_expand_compare exp_sizes table_codes)

# The six exponential-code compressors, in the order of exp_compress.fcl.
EXP_COMPRESSORS=(pod1720 pod1724 subexp01720 subexp01724 subexp11720 subexp11724)

# run_job NAME [art arguments...]: runs fcl/demo/NAME.fcl in the work
# directory, its output in NAME.out and NAME.err.
run_job() {
  local name=$1
  shift
  if ! "$build/bin/art" -c "$demo_fcl/$name.fcl" "$@" > "$name.out" 2> "$name.err"; then
    echo "job $name failed; the end of $work/$name.err:" >&2
    tail -n 20 "$name.err" >&2
    exit 1
  fi
}

# product_bytes FILE: per product of the event file, its bytes over all
# events, as "<bytes> <product name>" lines.
product_bytes() {
  "$build/bin/eventfile-dump" "$1" |
    awk '/^    / { bytes[$1] += $2 } END { for (p in bytes) print bytes[p], p }' | sort -k2
}

# message_texts CATEGORY FILE: for every Info message of CATEGORY in FILE, the
# label of the module that issued it and its first line of text. A message is
# a header line "%MSG-i CATEGORY:  type:label transition run: R", its text
# and a closing "%MSG".
message_texts() {
  awk -v header="%MSG-i $1:" '
    $1 " " $2 == header { split($3, module, ":"); getline text; printf "  %-15s %s\n", module[2], text }
  ' "$2"
}

stage_exp_compress() {
  echo "Simulating $events events and compressing them with pod, subexp0 and subexp1 ..."
  run_job exp_compress -n "$events"
  echo "STATS (code size over payload size, mean and standard deviation, per compressor):"
  # One message per compressor at the end of the run, in configuration order.
  local stats
  stats=$(message_texts STATS exp_compress.err)
  if [ "$(wc -l <<< "$stats")" -ne "${#EXP_COMPRESSORS[@]}" ]; then
    echo "expected ${#EXP_COMPRESSORS[@]} STATS messages in $work/exp_compress.err" >&2
    exit 1
  fi
  echo "$stats"
}

# report_comparisons NAME N: prints the FragmentCompare results of job NAME
# and stops the demo unless N comparisons agreed.
report_comparisons() {
  message_texts FragmentCompare "$1.err"
  local agreed
  agreed=$(grep -c ' agree in ' "$1.err" || true)
  if [ "$agreed" -ne "$2" ]; then
    echo "expected $2 agreeing comparisons, found $agreed" >&2
    exit 1
  fi
}

stage_exp_expand_compare() {
  echo "Reading exp.events back, expanding every product and comparing with the raw data simulated again ..."
  run_job exp_expand_compare
  report_comparisons exp_expand_compare "${#EXP_COMPRESSORS[@]}"
}

# print_sizes_against_raw FILE: the stored bytes of every product of the
# event file FILE, over all events, against the raw collection of the same
# instance name in raw.events (product names: type_label_instance_process).
print_sizes_against_raw() {
  product_bytes "$1" > "$1.bytes"
  awk '
    NR == FNR { split($2, name, "_"); raw[name[3]] = $1; next }
    { split($2, name, "_"); inst = name[3]
      printf "  %-56s %10d bytes  %6.2f %% of raw %s (%.2f:1)\n", $2, $1, 100 * $1 / raw[inst], inst, raw[inst] / $1 }
  ' raw.events.bytes "$1.bytes"
}

stage_exp_sizes() {
  echo "Files:"
  local f
  for f in raw.events exp.events; do
    printf '  %-12s %10d bytes\n' "$f" "$(stat -c %s "$f")"
  done
  echo "  (raw.events: the V1720 and V1724 raw data; exp.events: three compressed copies of them)"

  echo "Stored bytes per product over all events, and the ratio to the raw collection:"
  product_bytes raw.events > raw.events.bytes
  awk '{ split($2, name, "_"); printf "  %-56s %10d bytes  (raw %s)\n", $2, $1, name[3] }' raw.events.bytes
  print_sizes_against_raw exp.events
}

# The table-code compressors, in the order of table_compress.fcl.
TABLE_COMPRESSORS=(table1720 table1724 tdiff1720 tdiff1724)

stage_table_codes() {
  echo "Making code tables from raw.events with make-code-table, for the samples and for their differences ..."
  mkdir -p tables
  local inst mode
  for inst in V1720 V1724; do
    for mode in plain diffs; do
      local table="tables/$inst.table" diffs=()
      if [ "$mode" = diffs ]; then
        table="tables/${inst}_diffs.table" diffs=(--diffs)
      fi
      if ! "$build/bin/make-code-table" --instance "$inst" "${diffs[@]}" -o "$table" raw.events \
          > make-code-table.out 2>&1; then
        echo "make-code-table failed:" >&2
        tail -n 20 make-code-table.out >&2
        exit 1
      fi
      grep ': wrote ' make-code-table.out | sed 's/^make-code-table: /  /'
    done
  done

  # The modules find their table files along the variable's directories.
  local -x TARNWICK_CONFIG_PATH="$work/tables"
  echo "Compressing raw.events with these tables (KT30Compression, plain and difference mode) ..."
  run_job table_compress
  echo "Reading table.events back, expanding every product (KT30Decompression) and comparing with the raw data simulated again ..."
  run_job table_expand_compare
  report_comparisons table_expand_compare "${#TABLE_COMPRESSORS[@]}"

  echo "Stored bytes of the table-coded products over all events, and the ratio to the raw collection:"
  product_bytes raw.events > raw.events.bytes
  print_sizes_against_raw table.events
}

main() {
  if [ -n "${DEMO_DIR:-}" ]; then
    if [ -e "$work" ] && [ -n "$(ls -A "$work")" ]; then
      echo "DEMO_DIR $work is not empty" >&2
      exit 1
    fi
  else
    rm -rf "$work"
  fi
  mkdir -p "$work"
  cd "$work"
  echo "Demo in $work"
  local stage start=$SECONDS
  for stage in "${STAGES[@]}"; do
    echo
    echo "== $stage"
    "stage_$stage"
  done
  echo
  echo "Demo done in $((SECONDS - start)) s; every round trip was exact."
}

main
