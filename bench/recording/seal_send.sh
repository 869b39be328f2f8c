#!/usr/bin/env bash
# Sealing and sending a recording to brimlo-sim on loopback, against anchors
# measured in the same run on the same bytes:
#   copy     a plain socket copy of the recorded files
#   hash+copy  cat | sha256sum of them, plus that copy
#     bench/recording/seal_send.sh <build-dir> [total-mib] [video-files]
# Needs the full build (brimlo-sim, recording_seal_send_bench). Prints figures
# and ratios only; never fails on a figure (goal: seal and send within 1.25x
# of hash+copy, peak memory flat, i.e. not growing with the recording). Not
# run in CI.
set -uo pipefail
BUILD=${1:?usage: seal_send.sh <build-dir> [total-mib] [video-files]}
MIB=${2:-300}
FILES=${3:-3}
BENCH=$BUILD/bench/recording/recording_seal_send_bench
SIM=$BUILD/src/sim/brimlo-sim
for tool in "$BENCH" "$SIM" /usr/bin/time; do
    [ -x "$tool" ] || { echo "missing $tool (full build, GNU time)"; exit 0; }
done
WORK=$(mktemp -d /tmp/brimlo-seal-send-XXXXXX)
SIM_PID=
cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

SERIAL=202
cat >"$WORK/scenario.json" <<'JSON'
{"members": [{"id": "kim", "password": "pw1234", "name": "Kim"}],
 "trades": [{"serial": 202, "member": "kim", "side": "buy", "step": 2, "game": "g", "server": "s", "price": "1",
             "counterpartName": "c", "counterpartPhone": "1"}]}
JSON

# The recording as the component leaves it: complete videos 0..FILES-1, the
# cut-off last one (not sealed), one still. Random bytes, as encoded video is.
mkdir -p "$WORK/source"
PER=$((MIB / FILES))
files=()
for i in $(seq 0 $((FILES - 1))); do
    f="$WORK/source/${SERIAL}$(printf %04d "$i").avi"
    head -c $((PER * 1024 * 1024)) /dev/urandom >"$f"
    files+=("$f")
done
head -c 1024 /dev/urandom >"$WORK/source/${SERIAL}$(printf %04d "$FILES").avi"
head -c $((64 * 1024)) /dev/urandom >"$WORK/source/${SERIAL}0000s.avi"
TOTAL=$((PER * FILES))

"$SIM" --scenario "$WORK/scenario.json" --agent-port 0 --evidence-port 0 --tsa-port 0 --http-port off \
    --data-dir "$WORK/sim-data" --journal "$WORK/journal.jsonl" >"$WORK/sim.out" 2>&1 &
SIM_PID=$!
for _ in $(seq 100); do grep -q "ready on" "$WORK/sim.out" 2>/dev/null && break; sleep 0.1; done
read -r AGENT EVIDENCE TSA < <(sed -n 's/.*agent=\([0-9]*\) evidence=\([0-9]*\) tsa=\([0-9]*\).*/\1 \2 \3/p' "$WORK/sim.out")
if [ -z "${TSA:-}" ]; then
    echo "brimlo-sim did not start:"; cat "$WORK/sim.out"; exit 0
fi

figure() { awk -v k="$1" '$1 == k {print $2}' "$2"; }
peak_mb() { awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); printf "%.1f", $2 / 1024}' "$1"; }

plain_copy() { # prints the copy's seconds
    rm -f "$WORK/port"
    "$BENCH" sink "$WORK/port" >"$WORK/sink.out" &
    local sink=$!
    for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
    "$BENCH" copy "$(cat "$WORK/port")" "${files[@]}" >"$WORK/copy.out"
    wait "$sink"
    figure copy_seconds "$WORK/copy.out"
}

cat "${files[@]}" >/dev/null # same page-cache state for every side
COPY=$(plain_copy)
t0=$(date +%s.%N)
cat "${files[@]}" | sha256sum >/dev/null
t1=$(date +%s.%N)
HASH=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')

# The job empties its folder once delivered: it works on a copy, made outside the timing.
mkdir -p "$WORK/client/EvidenceFile"
cp "$WORK/source/"* "$WORK/client/EvidenceFile/"
cat "${files[@]}" >/dev/null
/usr/bin/time -v "$BENCH" seal-send "$AGENT" "$EVIDENCE" "$TSA" kim pw1234 "$SERIAL" \
    "$WORK/client/EvidenceFile" $((FILES + 1)) 1 >"$WORK/seal.out" 2>"$WORK/seal.time"
SEAL=$(figure seal_send_seconds "$WORK/seal.out")
if [ -z "$SEAL" ]; then
    echo "sealing and upload did not complete:"; cat "$WORK/seal.time" | head -20; exit 0
fi
SEAL_PEAK=$(peak_mb "$WORK/seal.time")
/usr/bin/time -v "$BENCH" copy 1 /dev/null >/dev/null 2>"$WORK/idle.time" # a process that does nothing much
IDLE_PEAK=$(peak_mb "$WORK/idle.time")

echo "seal and send ${TOTAL} MiB (${FILES} videos, one still) to brimlo-sim on loopback"
printf '  plain socket copy           %8.3f s\n' "$COPY"
printf '  cat | sha256sum             %8.3f s\n' "$HASH"
printf '  seal and send               %8.3f s\n' "$SEAL"
awk -v c="$COPY" -v h="$HASH" -v s="$SEAL" 'BEGIN {
    printf "  ratio to the plain copy:            %.2fx\n", s / c
    printf "  ratio to cat|sha256sum + copy:      %.2fx   goal <= 1.25x\n", s / (h + c) }'
echo "  peak memory of seal and send: ${SEAL_PEAK} MB (a bare driver process: ${IDLE_PEAK:-?} MB; goal: flat, not growing with ${TOTAL} MiB)"
exit 0
