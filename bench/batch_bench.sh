#!/usr/bin/env bash
# Figures of `tvl batch`: 500 generated diskette images (sizes and name counts mixed, comments on
# many) labelled into one PDF, with -j 1 and with -j at the number of processors, beside a plain
# shell loop that runs `mdir` once per image (a floor for looking at 500 images at all). Prints
# wall time, processor time, labels per second and peak memory; passes or fails on nothing.
# Usage: bench/batch_bench.sh BUILD_FOLDER   (the folder holding tvl and tavello)
set -euo pipefail
build=$(cd "${1:?usage: batch_bench.sh BUILD_FOLDER}" && pwd)
tvl=$build/tvl
[ -x "$tvl" ] || { echo "batch_bench: $tvl is not built"; exit 0; }
command -v mformat >/dev/null || { echo "batch_bench: mtools not installed"; exit 0; }
[ -x /usr/bin/time ] || { echo "batch_bench: /usr/bin/time not installed"; exit 0; }
images=${BATCH_BENCH_IMAGES:-500}
cores=$(nproc)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/file_pool.sh"
make_file_pool "$scratch"
mkdir "$scratch/disks"
sizes=(360 720 1200 1440 2880 180 1440 720)
counts=(3 12 23 40 56 75 90 121)
{
    echo "image,name,master,comment 1,comment 2,comment 3"
    for i in $(seq 0 $((images - 1))); do
        kb=${sizes[$((i % 8))]}
        n=${counts[$(((i / 8) % 8))]}
        [ "$kb" -le 180 ] && [ "$n" -gt 60 ] && n=60
        [ "$kb" -eq 360 ] && [ "$n" -gt 110 ] && n=110
        [ "$kb" -eq 720 ] && [ "$n" -gt 110 ] && n=110
        image=$(printf 'disks/d%03d.img' "$i")
        mformat -C -f "$kb" -i "$scratch/$image" ::
        if [ "$n" -gt 0 ]; then
            (cd "$scratch/files" && mcopy -i "$scratch/$image" $(ls | head -n "$n") ::)
        fi
        echo "$image,disk $i,$([ $((i % 4)) -eq 0 ] && echo y || echo n),Collection $((i / 100)),Box $((i % 17)),"
    done
} >"$scratch/catalog.csv"

# %e wall seconds, %U user, %S system, %M peak resident KB
measure() { /usr/bin/time -f '%e %U %S %M' "$@" 2>&1 >/dev/null | tail -n 1; }

loop=$(cd "$scratch" && /usr/bin/time -f '%e %U %S %M' bash -c \
    'for f in disks/*.img; do mdir -i "$f" :: >/dev/null; done' 2>&1 | tail -n 1)
read -r loop_wall loop_user loop_sys loop_rss <<<"$loop"

# run_batch JOBS WORK_FOLDER: "wall user sys peak" of one batch; its stdout kept for the count.
run_batch() {
    rm -rf "$2"
    (cd "$scratch" && /usr/bin/time -o "$scratch/time" -f '%e %U %S %M' \
        "$tvl" batch catalog.csv -j "$1" -o "out$1.pdf" --work "$2" >"$scratch/said" 2>/dev/null) || true
    rm -rf "$2"
    tail -n 1 "$scratch/time"
}
read -r one_wall one_user one_sys one_rss <<<"$(run_batch 1 "$scratch/work")"
read -r all_wall all_user all_sys all_rss <<<"$(run_batch "$cores" "$scratch/work")"
labels=$(sed -n 's/^tvl batch: \([0-9]*\) labels\{0,1\} of.*/\1/p' "$scratch/said")
# The same with the work folders in memory: what the disk's flushes of the work files cost.
shm=
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    shm=$(mktemp -d /dev/shm/batch-bench.XXXXXX)
    trap 'rm -rf "$scratch" "$shm"' EXIT
    read -r mem_wall mem_user mem_sys mem_rss <<<"$(run_batch "$cores" "$shm/work")"
fi

echo "tvl batch on $images generated images ($labels labels in one PDF), $cores processors:"
awk -v n="$images" -v labels="$labels" -v cores="$cores" \
    -v lw="$loop_wall" -v lu="$loop_user" -v ls="$loop_sys" -v lr="$loop_rss" \
    -v ow="$one_wall" -v ou="$one_user" -v os="$one_sys" -v or="$one_rss" \
    -v aw="$all_wall" -v au="$all_user" -v as="$all_sys" -v ar="$all_rss" \
    -v mw="${mem_wall:-}" -v mu="${mem_user:-0}" -v ms="${mem_sys:-0}" -v mr="${mem_rss:-0}" 'BEGIN {
    printf "  mdir loop (one mdir per image): wall %6.2f s, cpu %6.2f s, %7.1f images/s, peak %6d KB\n", lw, lu + ls, n / (lw > 0 ? lw : 0.01), lr
    printf "  tvl batch -j 1:                  wall %6.2f s, cpu %6.2f s, %7.1f labels/s, peak %6d KB\n", ow, ou + os, labels / (ow > 0 ? ow : 0.01), or
    printf "  tvl batch -j %-2d:                 wall %6.2f s, cpu %6.2f s, %7.1f labels/s, peak %6d KB\n", cores, aw, au + as, labels / (aw > 0 ? aw : 0.01), ar
    if (mw != "") printf "  tvl batch -j %-2d, work in memory: wall %6.2f s, cpu %6.2f s, %7.1f labels/s, peak %6d KB\n", cores, mw, mu + ms, labels / (mw > 0 ? mw : 0.01), mr
    printf "  scaling -j 1 -> -j %d: %.2fx; batch at -j %d over the mdir loop: %.2fx the loop'\''s wall time", cores, ow / (aw > 0 ? aw : 0.01), cores, aw / (lw > 0 ? lw : 0.01)
    if (mw != "") printf " (%.2fx with the work in memory)", mw / (lw > 0 ? lw : 0.01)
    printf "\n"
}'
if cmp -s "$scratch/out1.pdf" "$scratch/out$cores.pdf"; then
    echo "  -j 1 and -j $cores gave the same PDF bytes"
else
    echo "  -j 1 and -j $cores gave DIFFERENT PDF bytes"
fi
