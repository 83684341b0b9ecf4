#!/usr/bin/env bash
# Runs bench_save_space on small tmpfs mounts made for each run. Needs root: it mounts and unmounts them
# (mount -t tmpfs), each under a new folder in /tmp, and unmounts whatever it mounted when it ends.
#
#   bench/program/save_space.sh full  [runs, default 3] [headroom KiB] [seconds after full]
#   bench/program/save_space.sh usual [runs, default 3] [seconds]
#   bench/program/save_space.sh freed [runs, default 3] [headroom KiB] [seconds full] [seconds after]
#   bench/program/save_space.sh space [runs, default 1] [seconds, default 20]
#
# full, usual and freed run on a 16 MiB tmpfs (full and freed fill it up to the headroom); after each run the
# workbooks left in it are also read with openpyxl (/usr/bin/python3, Debian's python3-openpyxl) when present.
# space bisects over tmpfs sizes for the least free space in which a recording of the given length is saved
# whole, to within 5 %.
# The bench is build/bench/program/bench_save_space of this checkout unless ZIR_BENCH_BIN names another; each
# run's standard error is kept in $ZIR_BENCH_LOGS (default a new folder in /tmp), standard output is dropped.
set -euo pipefail
cd "$(dirname "$0")/../.."

mode="${1:-}"
shift || true
case "$mode" in
  full|usual|freed) runs="${1:-3}" ;;
  space) runs="${1:-1}" ;;
  *) sed -n '2,16p' "$0" >&2; exit 2 ;;
esac
shift || true
if [ "$(id -u)" != 0 ]; then
  echo "needs root (mount -t tmpfs)" >&2
  exit 2
fi
bin="${ZIR_BENCH_BIN:-$PWD/build/bench/program/bench_save_space}"
[ -x "$bin" ] || { echo "no bench at $bin (scripts/build release)" >&2; exit 2; }
logs="${ZIR_BENCH_LOGS:-$(mktemp -d /tmp/zir-save-space-logs.XXXXXX)}"
mkdir -p "$logs"
echo "logs in $logs; bench $bin" >&2

mnt=""
unmount() {
  if [ -n "$mnt" ]; then
    umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
    rmdir "$mnt" 2>/dev/null || true
    mnt=""
  fi
}
trap unmount EXIT INT TERM

# Reads every workbook of a folder with openpyxl: its sheets and row counts, or why it does not read.
openpyxl_check() {
  [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import openpyxl' 2>/dev/null || {
    echo "openpyxl: not installed"; return 0; }
  /usr/bin/python3 - "$1" <<'EOF'
import glob, os, sys, openpyxl
paths = sorted(glob.glob(os.path.join(sys.argv[1], "*.xlsx")))
if not paths:
    print("openpyxl: no workbook")
for path in paths:
    try:
        wb = openpyxl.load_workbook(path, read_only=True)
        sheets = ", ".join("%s %d rows" % (ws.title, sum(1 for _ in ws.iter_rows(values_only=True))) for ws in wb.worksheets)
        print("openpyxl: %s reads: %s" % (os.path.basename(path), sheets))
    except Exception as e:
        print("openpyxl: %s does not read: %s: %s" % (os.path.basename(path), type(e).__name__, e))
EOF
}

# One run on a new tmpfs of the given KiB: the bench's standard error to the terminal and to a log file.
# Sets $last_log.
run_once() {
  local kb="$1" name="$2"
  shift 2
  mnt="$(mktemp -d /tmp/zir-save-space.XXXXXX)"
  mount -t tmpfs -o "size=${kb}k,mode=0755" tmpfs "$mnt"
  last_log="$logs/$name.txt"
  echo "== $name: tmpfs of $kb KiB, bench_save_space $*, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$last_log" >&2
  local start end rc=0
  start=$(date +%s.%N)
  ZIR_BENCH_RESULT_DIR="$mnt/result" timeout -k 10 1200 "$bin" "$@" 2>>"$last_log" >/dev/null || rc=$?
  end=$(date +%s.%N)
  {
    echo "process ended with $rc, $(awk "BEGIN { printf \"%.1f\", $end - $start }") s after it started"
    openpyxl_check "$mnt/result"
    echo "left on the tmpfs:"
    (cd "$mnt" && find . -type f -printf '  %10s  %p\n' | sort -k2)
  } >>"$last_log"
  if [ "$mode" != space ]; then
    tail -n +2 "$last_log" >&2
  fi
  unmount
}

case "$mode" in
  full|usual|freed)
    for i in $(seq 1 "$runs"); do
      run_once 16384 "$mode-$i" "$mode" "$@"
    done
    ;;
  space)
    seconds="${1:-20}"
    # Whether a recording is saved whole in a tmpfs of the given KiB (sets $last_log too).
    saved() {
      run_once "$1" "space-$run-$1k" space "$seconds"
      local result
      result="$(grep '^RESULT' "$last_log" || echo 'RESULT saved=0 (no result)')"
      echo "  $1 KiB: $result" >&2
      [[ "$result" == *"saved=1"* ]]
    }
    for run in $(seq 1 "$runs"); do
      lo=128
      hi=4096
      if saved "$lo"; then
        echo "run $run: saved even in $lo KiB" >&2
        continue
      fi
      until saved "$hi"; do
        lo=$hi
        hi=$((hi * 2))
        [ "$hi" -le 262144 ] || { echo "run $run: not saved even in $lo KiB" >&2; continue 2; }
      done
      best="$(grep '^RESULT' "$last_log")"
      while [ $(((hi - lo) * 20)) -gt "$hi" ]; do
        mid=$(((lo + hi) / 8 * 4))
        if saved "$mid"; then
          hi=$mid
          best="$(grep '^RESULT' "$last_log")"
        else
          lo=$mid
        fi
      done
      echo "run $run: least free space that saved a ${seconds} s recording: $hi KiB (not saved in $lo KiB); at $hi KiB: $best" >&2
    done
    ;;
esac
