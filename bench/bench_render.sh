#!/bin/sh
# Frames per second and draw calls of a game in progress at 1280x720 on Mesa's software renderer,
# for a 50-, a 1,000- and a 10,000-element raft (DW_BENCH_RAFTS="50 1000" picks some), on two
# threads (on two cores) and on all cores, at each quality level (DW_BENCH_LEVELS="0" picks some).
# Usage: bench/bench_render.sh [BUILD_DIR]   (a Release build without sanitizers gives real figures)
set -eu
build=${1:-build}
game=$build/src/app/driftwood
[ -x "$game" ] || { echo "no $game; build the driftwood target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

raft() {  # raft N FILE: a new game, N floor tiles in a square in front of the camera
    n=$1
    side=$(awk -v n="$n" 'BEGIN { s = int(sqrt(n)); if (s * s < n) s++; print s }')
    {
        echo "frames 5"
        echo "new-map bench"
        echo "frames 30"
        awk -v n="$n" -v s="$side" 'BEGIN { k = 0; for (x = -int(s / 2); k < n; x++) for (z = 0; z < s && k < n; z++) { print "build-at Floor " x " 0 " z " 0"; k++ } }'
        echo "frames 30"
        echo "aim 0 -12"
        for q in ${DW_BENCH_LEVELS:-0 1 2 3 4 5}; do
            echo "render-quality $q"
            echo "frames 20"  # the driver compiles its shader variants on first use
            echo "measure-render 120"
        done
    } > "$2"
}

for n in ${DW_BENCH_RAFTS:-50 1000 10000}; do
    raft "$n" "$work/raft$n.txt"
    for threads in 2 all; do
        # Two threads as a two-core machine has them: the game, its display and the driver's two
        # threads share two cores. (Left to spread over the idle cores of a large virtual machine,
        # the same two threads measured about a quarter slower.)
        pin=""
        if [ "$threads" = all ]; then
            unset LP_NUM_THREADS
        else
            export LP_NUM_THREADS=$threads
            command -v taskset > /dev/null && pin="taskset -c 0,1"
        fi
        echo "# raft $n, threads $threads${pin:+ (on two cores)}"
        LIBGL_ALWAYS_SOFTWARE=1 $pin xvfb-run -a -s "-screen 0 1280x720x24" \
            "$game" --data-dir "$work/data-$n-$threads" --script "$work/raft$n.txt"
    done
done
