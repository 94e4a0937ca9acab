#!/usr/bin/env bash
# The system calls of a batch row and of `tvl dir`, by kind, for one build or for two side by
# side: strace -f -c over a batch at -j 1 of ROWS rows and of twice as many, the difference
# over ROWS being a row's own calls (the start-up and the PDF's end fall out); then one
# `tvl dir` of a 2.88M image into a folder holding an earlier run's work files. Prints;
# passes or fails on nothing.
# Usage: bench/traffic_bench.sh BUILD [BUILD ...]   (folders holding tvl)
# TRAFFIC_BENCH_ROWS (200) sets ROWS.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: traffic_bench.sh BUILD [BUILD ...]"; exit 0; }
command -v strace >/dev/null || { echo "traffic_bench: strace not installed"; exit 0; }
command -v mformat >/dev/null || { echo "traffic_bench: mtools not installed"; exit 0; }
rows=${TRAFFIC_BENCH_ROWS:-200}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/file_pool.sh"
make_file_pool "$scratch"
# The pool of 64 images suite_bench uses; each row names a copy of its own.
make_image_pool "$scratch"
for set in $(seq 0 $(((2 * rows + 63) / 64 - 1))); do
    cp -r --sparse=always "$scratch/disks" "$scratch/set$set"
done
for n in "$rows" $((2 * rows)); do
    {
        echo "image,name,master,comment 1,comment 2"
        for i in $(seq 0 $((n - 1))); do
            printf 'set%d/d%02d.img,disk %d,n,Collection %d,Box %d\n' $((i / 64)) $((i % 64)) \
                "$i" $((i / 100)) $((i % 17))
        done
    } >"$scratch/rows$n.csv"
done

# "name calls" lines of an strace -c summary, the total left out.
calls() { awk '$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { print $NF, $4 }' "$1"; }

for build in "$@"; do
    tvl=$(cd "$build" && pwd)/tvl
    [ -x "$tvl" ] || { echo "traffic_bench: $tvl is not built"; continue; }
    for n in "$rows" $((2 * rows)); do
        rm -rf "$scratch/work"
        (cd "$scratch" && strace -f -c -o "$scratch/strace$n" "$tvl" batch "rows$n.csv" -j 1 \
            -o out.pdf --work "$scratch/work" >/dev/null 2>&1) || true
    done
    rm -rf "$scratch/work" "$scratch/dirwork"
    mkdir "$scratch/dirwork"
    "$tvl" dir "$scratch/disks/d60.img" -C "$scratch/dirwork" >/dev/null
    strace -f -c -o "$scratch/stracedir" "$tvl" dir "$scratch/disks/d60.img" \
        -C "$scratch/dirwork" >/dev/null
    echo "$build:"
    join -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(calls "$scratch/strace$rows" | sort) \
        <(calls "$scratch/strace$((2 * rows))" | sort) |
        awk -v rows="$rows" '{ d = ($3 - $2) / rows; if (d >= 0.05 || d <= -0.05) print d, $1 }' |
        sort -rn | awk '{ total += $1; line = line sprintf(" %s %.1f", $2, $1) }
            END { printf "  a batch row at -j 1: %.1f system calls:%s\n", total, line }'
    calls "$scratch/stracedir" | sort -k2,2nr |
        awk '{ total += $2; line = line sprintf(" %s %d", $1, $2) }
            END { printf "  tvl dir into a folder of earlier work files: %d system calls:%s\n", total, line }'
done
