#!/usr/bin/env bash
# Screen capture against the ffmpeg command line doing the same work on the
# same private Xvfb: x11grab of the whole 1280 x 1024 screen, scaled to
# 640 x 512 (bilinear), MPEG-4 part 2 at quantiser 4 in yuv420p, no
# B-frames, a key frame every 2 s, one thread, AVI.
#   bench/capture/run_bench.sh <build-dir> [seconds] [fps]
# Prints CPU time per delivered frame as a ratio (goal <= 1.0x) and both
# frame counts. Never fails on a figure.
set -euo pipefail
BUILD=${1:?usage: run_bench.sh <build-dir> [seconds] [fps]}
SECONDS_EACH=${2:-20}
FPS=${3:-10}
BENCH=$BUILD/bench/capture/capture_bench
WORK=$(mktemp -d /tmp/brimlo-capture-bench-XXXXXX)
XVFB_PID=
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"
# The screen stays still (Xvfb's root): both sides encode the same pictures.

frames() {
    ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

# Ours.
ours=$(windir="$WORK/ours" "$BENCH" "$SECONDS_EACH" "$FPS" 640 512)
oursCpu=${ours% *}
oursFrames=$(frames "$WORK/ours/EvidenceFile/bench0000.avi")

# ffmpeg's command line.
mkdir -p "$WORK/ffmpeg"
/usr/bin/time -f "%U %S" -o "$WORK/ffmpeg.time" \
    ffmpeg -v error -nostdin -f x11grab -framerate "$FPS" -video_size 1280x1024 -i "$DISPLAY" -t "$SECONDS_EACH" \
    -vf scale=640:512:flags=bilinear -c:v mpeg4 -q:v 4 -g $((2 * FPS)) -bf 0 -pix_fmt yuv420p -threads 1 \
    "$WORK/ffmpeg/out.avi"
ffCpu=$(awk '{print $1 + $2}' "$WORK/ffmpeg.time")
ffFrames=$(frames "$WORK/ffmpeg/out.avi")

awk -v oc="$oursCpu" -v of="$oursFrames" -v fc="$ffCpu" -v ff="$ffFrames" -v s="$SECONDS_EACH" -v r="$FPS" 'BEGIN {
    printf "capture %d s at %d fps, 1280x1024 -> 640x512 MPEG-4 q4 yuv420p\n", s, r
    printf "  trqcapture:  %d frames, %.2f s CPU, %.2f ms CPU per frame\n", of, oc, 1000 * oc / of
    printf "  ffmpeg CLI:  %d frames, %.2f s CPU, %.2f ms CPU per frame\n", ff, fc, 1000 * fc / ff
    printf "  CPU per frame, ours / ffmpeg: %.2fx (goal <= 1.0x)\n", (oc / of) / (fc / ff)
}'
