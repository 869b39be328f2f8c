#!/usr/bin/env bash
# Sealing and upload figures against outside anchors measured in the same run.
#   bench/evidence/run_bench.sh <build-dir> [file-count] [file-mib]
# Prints ratios only; never fails on a figure (goals: seal throughput >= 0.8 of cat|sha256sum,
# peak memory <= 64 MB, upload >= 0.9 of a plain socket copy).
set -euo pipefail
BUILD=${1:?usage: run_bench.sh <build-dir> [file-count] [file-mib]}
COUNT=${2:-10}
MIB=${3:-30}
BENCH=$BUILD/bench/evidence/evidence_bench
TSA=$BUILD/src/tsa/brimlo-tsa
WORK=$(mktemp -d /tmp/brimlo-evi-bench-XXXXXX)
TSA_PID=
cleanup() {
    [ -n "$TSA_PID" ] && kill "$TSA_PID" 2>/dev/null && wait "$TSA_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

files=()
for i in $(seq 0 $((COUNT - 1))); do
    head -c $((MIB * 1024 * 1024)) /dev/urandom >"$WORK/rec$(printf %04d "$i").avi"
    files+=("$WORK/rec$(printf %04d "$i").avi")
done
TOTAL_MB=$((COUNT * MIB))

"$TSA" --port 0 --data-dir "$WORK/tsa" >"$WORK/tsa.out" &
TSA_PID=$!
for _ in $(seq 100); do grep -q listening "$WORK/tsa.out" 2>/dev/null && break; sleep 0.1; done
PORT=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$WORK/tsa.out")

cat "${files[@]}" >/dev/null # same page-cache state for both sides
t0=$(date +%s.%N)
cat "${files[@]}" | sha256sum >/dev/null
t1=$(date +%s.%N)
ANCHOR=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')

/usr/bin/time -v "$BENCH" seal "$PORT" "$WORK/out.dat" "${files[@]}" >"$WORK/seal.out" 2>"$WORK/seal.time"
SEAL=$(awk '/^seal_seconds/ {print $2}' "$WORK/seal.out")
PEAK_KB=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$WORK/seal.time")

"$BENCH" upload "$WORK/out.dat" >"$WORK/upload.out"

echo "evidence sealing: ${COUNT} files of ${MIB} MiB (${TOTAL_MB} MiB)"
printf '  cat|sha256sum  %.3f s\n  sealing        %.3f s\n' "$ANCHOR" "$SEAL"
awk -v a="$ANCHOR" -v s="$SEAL" -v k="$PEAK_KB" 'BEGIN {
    printf "  seal throughput ratio (vs cat|sha256sum): %.2f   goal >= 0.8\n", a / s
    printf "  sealing peak memory: %.1f MB                goal <= 64\n", k / 1024 }'
awk '/^plain_copy_seconds/ {p=$2} /^upload_seconds/ {u=$2} /^upload_ratio/ {r=$2}
     END {printf "evidence upload over loopback: plain copy %.3f s, upload %.3f s\n  upload ratio (vs plain socket copy): %.2f   goal >= 0.9\n", p, u, r}' "$WORK/upload.out"
