#!/usr/bin/env bash
# Runs bench_save_space on a small file system made for each run: a tmpfs, or ext4 or btrfs on a loop device
# over an image file. Needs root: it makes and mounts them, each under a new folder in /tmp, and unmounts,
# detaches and deletes whatever it made when it ends.
#
#   bench/program/save_space.sh full  [runs, default 3] [headroom KiB] [seconds after full]
#   bench/program/save_space.sh usual [runs, default 3] [seconds]
#   bench/program/save_space.sh freed [runs, default 3] [headroom KiB] [seconds full] [seconds after]
#   bench/program/save_space.sh taken [runs, default 3] [headroom KiB] [seconds before taken] [seconds after]
#   bench/program/save_space.sh space [runs, default 1] [seconds, default 20]
#
# ZIR_BENCH_FS=tmpfs|ext4|btrfs (default tmpfs) is the file system, ZIR_BENCH_FS_KB its size in KiB (default
# 16384 for tmpfs, 24576 for ext4, 163840 for btrfs, which needs about 120 MiB at least; the bench fills none
# of more than 256 MiB), ZIR_BENCH_FS_BLOCK the ext4's block size in bytes, passed to mkfs.ext4 -b (default
# mke2fs's own: 1024 for an ext4 under 512 MiB). full, freed and taken fill it up to the headroom; after each
# run the workbooks left in it are also read with openpyxl (/usr/bin/python3, Debian's python3-openpyxl) when
# present.
# space bisects over tmpfs sizes (tmpfs only) for the least free space in which a recording of the given
# length is saved whole, to within 5 %.
# The bench is build/bench/program/bench_save_space of this checkout unless ZIR_BENCH_BIN names another; each
# run's standard error is kept in $ZIR_BENCH_LOGS (default a new folder in /tmp), standard output is dropped.
set -euo pipefail
cd "$(dirname "$0")/../.."

mode="${1:-}"
shift || true
case "$mode" in
  full|usual|freed|taken) runs="${1:-3}" ;;
  space) runs="${1:-1}" ;;
  *) sed -n '2,21p' "$0" >&2; exit 2 ;;
esac
shift || true
fs="${ZIR_BENCH_FS:-tmpfs}"
case "$fs" in
  tmpfs) fs_kb="${ZIR_BENCH_FS_KB:-16384}" ;;
  ext4) fs_kb="${ZIR_BENCH_FS_KB:-24576}" ;;
  btrfs) fs_kb="${ZIR_BENCH_FS_KB:-163840}" ;;
  *) echo "ZIR_BENCH_FS is tmpfs, ext4 or btrfs, not $fs" >&2; exit 2 ;;
esac
fs_block="${ZIR_BENCH_FS_BLOCK:-}"
if [ -n "$fs_block" ] && [ "$fs" != ext4 ]; then
  echo "ZIR_BENCH_FS_BLOCK is for ext4 only, not $fs" >&2
  exit 2
fi
if [ "$mode" = space ] && [ "$fs" != tmpfs ]; then
  echo "space bisects over tmpfs sizes: ZIR_BENCH_FS=tmpfs only" >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  echo "needs root (mount)" >&2
  exit 2
fi
bin="${ZIR_BENCH_BIN:-$PWD/build/bench/program/bench_save_space}"
[ -x "$bin" ] || { echo "no bench at $bin (scripts/build release)" >&2; exit 2; }
logs="${ZIR_BENCH_LOGS:-$(mktemp -d /tmp/zir-save-space-logs.XXXXXX)}"
mkdir -p "$logs"
echo "logs in $logs; bench $bin" >&2

mnt=""
loopdev=""
image=""
unmount() {
  if [ -n "$mnt" ]; then
    umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
    rmdir "$mnt" 2>/dev/null || true
    mnt=""
  fi
  if [ -n "$loopdev" ]; then
    losetup -d "$loopdev" 2>/dev/null || true
    loopdev=""
  fi
  if [ -n "$image" ]; then
    rm -f "$image"
    image=""
  fi
}
trap unmount EXIT
trap 'unmount; exit 130' INT TERM

# Makes a $fs of the given KiB and mounts it on a new folder, $mnt.
make_fs() {
  local kb="$1"
  mnt="$(mktemp -d /tmp/zir-save-space.XXXXXX)"
  if [ "$fs" = tmpfs ]; then
    mount -t tmpfs -o "size=${kb}k,mode=0755" tmpfs "$mnt"
    return
  fi
  image="$(mktemp /tmp/zir-save-space-$fs.XXXXXX.img)"
  truncate -s "${kb}K" "$image"
  case "$fs" in
    # No blocks kept for root, which the bench runs as.
    ext4) mkfs.ext4 -q -F -m 0 ${fs_block:+-b "$fs_block"} "$image" ;;
    btrfs) mkfs.btrfs -q -f "$image" >/dev/null ;;
  esac
  loopdev="$(losetup --find --show "$image")"
  mount "$loopdev" "$mnt"
}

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

# One run on a new file system of the given KiB: the bench's standard error to the terminal and to a log file.
# Sets $last_log.
run_once() {
  local kb="$1" name="$2"
  shift 2
  make_fs "$kb"
  last_log="$logs/$name.txt"
  echo "== $name: $fs of $kb KiB${fs_block:+ in blocks of $fs_block bytes}, bench_save_space $*, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$last_log" >&2
  local start end rc=0
  start=$(date +%s.%N)
  ZIR_BENCH_RESULT_DIR="$mnt/result" timeout -k 10 1200 "$bin" "$@" 2>>"$last_log" >/dev/null || rc=$?
  end=$(date +%s.%N)
  {
    echo "process ended with $rc, $(awk "BEGIN { printf \"%.1f\", $end - $start }") s after it started"
    openpyxl_check "$mnt/result"
    echo "left on the $fs:"
    (cd "$mnt" && find . -path ./lost+found -prune -o -type f -printf '  %10s  %p\n' | sort -k2)
  } >>"$last_log"
  if [ "$mode" != space ]; then
    tail -n +2 "$last_log" >&2
  fi
  unmount
}

case "$mode" in
  full|usual|freed|taken)
    for i in $(seq 1 "$runs"); do
      run_once "$fs_kb" "$mode-$fs-$i" "$mode" "$@"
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
