#!/usr/bin/env bash
# Figures of the whole suite at the scale of a large collection, for one build or for two side
# by side (an earlier build first, to compare): the drawing cost of a label; 5,000 mixed
# images labelled at -j processors beside `xargs -P processors` running mdir -a over the same
# images, with no work folder (the batch writes its labels alone), and with --work on the disk
# (beside what making the row folders alone costs the disk: bench/folder_bench) and in
# /dev/shm; the serial fraction from -j 1 on one processor to -j processors; peak memory at
# 50,000 images; `tvl dir` beside `mdir -a` on a full 2.88M image; whether -j 1 and -j 8 give
# the same PDF.
# Prints; passes or fails on nothing. The processors are those the script may run on: under
# `taskset -c 0,1` it measures two.
# Usage: bench/suite_bench.sh BUILD [BUILD ...]   (folders holding tvl, tavello, bench/)
# SUITE_BENCH_IMAGES (5000) and SUITE_BENCH_LARGE (50000) set the two catalogue sizes.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: suite_bench.sh BUILD [BUILD ...]"; exit 0; }
command -v mformat >/dev/null || { echo "suite_bench: mtools not installed"; exit 0; }
[ -x /usr/bin/time ] || { echo "suite_bench: /usr/bin/time not installed"; exit 0; }
images=${SUITE_BENCH_IMAGES:-5000}
large=${SUITE_BENCH_LARGE:-50000}
cores=$(nproc)

scratch=$(mktemp -d)
trap '[ -n "${SUITE_BENCH_KEEP:-}" ] || rm -rf "$scratch"' EXIT
. "$(dirname "$0")/file_pool.sh"
make_file_pool "$scratch"
make_image_pool "$scratch"
# A catalogue names each diskette once: row i is a copy of the pool's image i mod 64 in
# sets/N/ (a set of 64 a cp; sparse, the files' contents being zeros, about 10 KB each).
rows=$((images > large ? images : large))
mkdir "$scratch/sets"
for set in $(seq 0 $(((rows + 63) / 64 - 1))); do cp -r --sparse=always "$scratch/disks" "$scratch/sets/$set"; done
catalog() {  # catalog ROWS FILE
    {
        echo "image,name,master,comment 1,comment 2"
        for i in $(seq 0 $(($1 - 1))); do
            printf 'sets/%d/d%02d.img,disk %d,%s,Collection %d,Box %d\n' $((i / 64)) \
                $((i % 64)) "$i" "$([ $((i % 4)) -eq 0 ] && echo y || echo n)" $((i / 100)) \
                $((i % 17))
        done
    } >"$2"
}
catalog "$images" "$scratch/catalog.csv"
catalog "$large" "$scratch/large.csv"
for i in $(seq 0 $((images - 1))); do
    printf '%s/sets/%d/d%02d.img\n' "$scratch" $((i / 64)) $((i % 64))
done >"$scratch/list"
# A full 2.88M root directory over a fragmented FAT, as dir_bench makes it.
mformat -C -f 2880 -i "$scratch/full.img" ::
mkdir "$scratch/small" "$scratch/large"
for i in $(seq -w 0 239); do head -c 1000 /dev/zero >"$scratch/small/S$i.DAT"; done
for i in $(seq -w 0 119); do head -c 20000 /dev/zero >"$scratch/large/L$i.DAT"; done
(cd "$scratch/small" && mcopy -i ../full.img ./* ::)
for i in $(seq -w 1 2 239); do echo "::S$i.DAT"; done | xargs mdel -i "$scratch/full.img"
(cd "$scratch/large" && mcopy -i ../full.img ./* ::)

# "wall peak-KB" of a command, its output thrown away.
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1; }
# The mean wall time in microseconds of RUNS runs of a command.
mean_us() {
    local runs=$1
    shift
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}

read -r xargs_wall _ <<<"$(measure sh -c "xargs -P $cores -n 16 sh -c 'for f; do mdir -a -i \"\$f\" :: >/dev/null; done' _ <'$scratch/list'")"
mdir_us=$(mean_us 300 mdir -a -i "$scratch/full.img" ::)
echo "suite_bench: $images images from a pool of 64, $cores processors"
echo "  xargs -P $cores mdir -a over the $images images: ${xargs_wall} s; mdir -a on a full 2.88M image: ${mdir_us} us"

for build in "$@"; do
    build=$(cd "$build" && pwd)
    tvl=$build/tvl
    [ -x "$tvl" ] || { echo "suite_bench: $tvl is not built"; continue; }
    # batch CATALOG JOBS OUTPUT [COMMAND...]: "wall peak", COMMAND before tvl; the rows' work
    # files kept in $scratch/work when $work is set, else held in memory.
    work=
    batch() {
        rm -rf "$scratch/work"
        local said catalog=$1 jobs=$2 output=$3
        shift 3
        said=$(cd "$scratch" && /usr/bin/time -f '%e %M' "$@" "$tvl" batch "$catalog" \
            -j "$jobs" -o "$output" ${work:+--work "$scratch/work"} 2>&1 >/dev/null | tail -n 1)
        rm -rf "$scratch/work"
        echo "$said"
    }
    # -j 1 runs one row at a time, with its labels drawn beside it on a thread of their own:
    # the serial fraction is measured from one processor, so -j 1 is held to one.
    pin=()
    if first=$(taskset -pc $$ 2>/dev/null | sed -n 's/.*: *\([0-9]*\).*/\1/p') && [ -n "$first" ]; then
        pin=(taskset -c "$first")
    fi
    read -r one_wall _ <<<"$(batch catalog.csv 1 one.pdf "${pin[@]}")"
    read -r all_wall all_rss <<<"$(batch catalog.csv "$cores" all.pdf)"
    # The same with every row's work files kept in a folder of its own on the disk.
    sync
    work=yes
    read -r work_wall _ <<<"$(batch catalog.csv "$cores" all.pdf)"
    work=
    # The same with the work folder in memory, where making the row folders costs little.
    shm_wall=n/a
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then
        shm=$(mktemp -d /dev/shm/suite_bench.XXXXXX)
        shm_wall=$(cd "$scratch" && /usr/bin/time -f '%e' "$tvl" batch catalog.csv -j "$cores" \
            -o "$shm/all.pdf" --work "$shm/work" 2>&1 >/dev/null | tail -n 1)
        rm -rf "$shm"
    fi
    # What the disk alone costs: the row folders and their five files each, with no program.
    folders=n/a
    if [ -x "$build/bench/folder_bench" ]; then
        folders=$("$build/bench/folder_bench" "$scratch/folders" "$images" "$cores" |
            sed -n 's/.* \([0-9.]*\) s on [0-9]*$/\1/p')
    fi
    read -r _ eight_rss <<<"$(batch catalog.csv 8 eight.pdf)"
    read -r large_wall large_rss <<<"$(batch large.csv "$cores" large.pdf)"
    labels=$(cd "$scratch" && "$tvl" batch catalog.csv -j "$cores" -o all.pdf \
        2>/dev/null | sed -n 's/^tvl batch: \([0-9]*\) labels.* of \([0-9]*\) diskettes.*/\1 labels of \2 diskettes/p' || true)
    rm -rf "$scratch/work"
    same=different
    cmp -s "$scratch/one.pdf" "$scratch/eight.pdf" && same=same
    mkdir -p "$scratch/dirwork"
    sync
    # Side by side, so that the disk's writing back of the batches above weighs on both alike.
    dir_us=$(mean_us 300 "$tvl" dir "$scratch/full.img" -C "$scratch/dirwork")
    mdir_us=$(mean_us 300 mdir -a -i "$scratch/full.img" ::)
    draw=n/a
    if [ -x "$build/bench/label_bench" ]; then
        draw=$("$build/bench/label_bench" | sed -n 's/.*disk35-letter.*(\([0-9.]*\) us and.*/\1/p')
    fi
    echo "$build: ($labels at -j $cores)"
    awk -v cores="$cores" -v ow="$one_wall" -v aw="$all_wall" -v xw="$xargs_wall" \
        -v ar="$all_rss" -v er="$eight_rss" -v lw="$large_wall" -v lr="$large_rss" \
        -v large="$large" -v images="$images" -v draw="$draw" -v dir="$dir_us" \
        -v mdir="$mdir_us" -v same="$same" -v shm="$shm_wall" -v folders="$folders" \
        -v ww="$work_wall" 'BEGIN {
        speedup = ow / (aw > 0 ? aw : 0.01)
        serial = (cores / speedup - 1) / (cores - 1)
        printf "  drawing a label (label_bench, disk35-letter):     %s us           (goal: at most 200)\n", draw
        printf "  %d images, -j 1 on one processor: %.2f s; -j %d: %.2f s, %.2fx xargs mdir -a   (goal: at most 0.3x)\n", images, ow, cores, aw, aw / (xw > 0 ? xw : 0.01)
        if (folders != "n/a") {
            printf "    with --work on this disk: %.2f s, %.2fx the row folders alone (folder_bench, five files each, no program: %.2f s)   (goal: at most 1.2x)\n", ww, ww / (folders > 0 ? folders : 0.01), folders
            printf "      what --work adds to the run without it: %.2f s, %.2fx the row folders alone\n", ww - aw, (ww - aw) / (folders > 0 ? folders : 0.01)
        }
        else printf "    with --work on this disk: %.2f s\n", ww
        if (shm != "n/a") printf "    with --work in /dev/shm: %.2f s, %.2fx xargs\n", shm, shm / (xw > 0 ? xw : 0.01)
        printf "  serial fraction -j 1 on one processor -> -j %d: %.2f (speed-up %.2fx)   (goal: at most 0.15)\n", cores, serial, speedup
        printf "  peak memory: %d images %d KB (-j 8: %d KB); %d images %d KB in %.2f s (goal: under 65536 KB)\n", images, ar, er, large, lr, lw
        printf "  tvl dir on the full 2.88M image: %d us, %.2fx mdir -a (goal: at most 0.85x)\n", dir, dir / (mdir > 0 ? mdir : 1)
        printf "  the PDF of -j 1 and -j 8: %s bytes\n", same
    }'
done
