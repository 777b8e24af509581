#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs each over its seed corpus and then a fixed number of
# inputs from a fixed seed, so that a run is repeatable: a parser that starts
# to crash, leak or hang on what it read before fails here.
#   tools/fuzz.sh            build and run every target briefly
#   tools/fuzz.sh NAME ARGS  build, then run fuzz_NAME with libFuzzer's ARGS
#                            (e.g. -max_total_time=600 for a long run)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FUZZ_BUILD=${NORVELA_FUZZ_BUILD:-$NORVELA_BUILD-fuzz}
RUNS=${NORVELA_FUZZ_RUNS:-4000}

norvela_install_packages
CC=clang CXX=clang++ norvela_build "$FUZZ_BUILD" -DNORVELA_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# Qt seeds its hash tables at random in each process, Duktape seeds its string
# table from the heap's address, and both steer which inputs find new
# coverage: a fixed hash seed and, where the system allows it, no address
# randomisation keep the runs of two machines on nearly the same path.
export QT_HASH_SEED=0
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout=(setarch "$(uname -m)" -R)
fi
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$NORVELA_ROOT/fuzz/lsan.supp:print_suppressions=0
corpus_root="$NORVELA_ROOT/fuzz/corpus"

# The seed folders of a target: its committed corpus and, for the print
# script target, the scripts the program compiles in, as they are.
seed_folders() {
    echo "$corpus_root/$1"
    if [ "$1" = printscript ]; then
        echo "$NORVELA_ROOT/resources/scripts"
    fi
}

# The longest input of a short run: the compiled-in print scripts run whole.
max_len() {
    if [ "$1" = printscript ]; then
        echo 32768
    else
        echo 4096
    fi
}

# libFuzzer's time for one input, far beyond what one takes on a busy
# machine: a hang shows all the same. A print script input runs within its
# harness's budget (100 ms, started anew at each page break up to twenty
# times, two seconds and the writing of its pages in all): one that outlives
# that many times over is a fault.
input_timeout() {
    if [ "$1" = printscript ]; then
        echo 30
    else
        echo 20
    fi
}

run_target() {
    local name=$1
    shift
    local work
    work=$(mktemp -d /tmp/norvela-fuzz.XXXXXX)
    mkdir "$work/corpus"
    local seeds
    mapfile -t seeds < <(seed_folders "$name")
    local status=0
    # New inputs go into the scratch corpus, the first folder: the seed
    # folders stay as they are.
    (cd "$work" && "${fixed_layout[@]}" "$FUZZ_BUILD/fuzz/fuzz_$name" -rss_limit_mb=2048 -timeout="$(input_timeout "$name")" "$@" \
        "$work/corpus" "${seeds[@]}") >"$work/log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        tail -n 40 "$work/log" >&2
        echo "fuzz_$name failed; its log and inputs are in $work" >&2
        return $status
    fi
    grep -E '^(Done|#[0-9]+\s+DONE)' "$work/log" | tail -n 1 | sed "s/^/fuzz_$name: /"
    rm -rf "$work"
}

if [ $# -gt 0 ]; then
    name=$1
    shift
    run_target "$name" "$@"
    exit
fi

status=0
for source in "$NORVELA_ROOT"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    name=${name#fuzz_}
    run_target "$name" -seed=1 -runs="$RUNS" -max_len="$(max_len "$name")" || status=1
done
exit $status
