#!/usr/bin/env bash
# Figures of `tvl ls` and `tvl extract` beside mtools: the listing of a 2.88M image holding 500
# files in 50 folders against `mdir -/ -a`, and the extraction of a full 1.44M image against
# `mcopy -s -m`, each the median of many runs with its ratio. Passes or fails on nothing.
# Usage: bench/tree_bench.sh BUILD_FOLDER   (the folder holding tvl)
set -euo pipefail
build=$(cd "${1:?usage: tree_bench.sh BUILD_FOLDER}" && pwd)
tvl=$build/tvl
[ -x "$tvl" ] || { echo "tree_bench: $tvl is not built"; exit 0; }
command -v mformat >/dev/null || { echo "tree_bench: mtools not installed"; exit 0; }
runs=${TREE_BENCH_RUNS:-101}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0

# 50 folders of 10 files each (every fifth a long name), on a 2.88M diskette.
mkdir -p "$scratch/h"
for f in $(seq 1 50); do
    d="$scratch/h/DIR$f"
    [ $((f % 10)) -eq 0 ] && d="$scratch/h/DIR$((f - 1))/SUB$f"
    mkdir -p "$d"
    for i in $(seq 1 10); do
        name="F$i.DAT"
        [ $((i % 5)) -eq 0 ] && name="Long name $i.data"
        head -c $((i * 300)) /dev/urandom > "$d/$name"
    done
done
mformat -C -f 2880 -i "$scratch/tree.img" ::
(cd "$scratch/h" && mcopy -s -m -i "$scratch/tree.img" ./* ::)

# A 1.44M diskette filled: 40 files of random bytes over 8 folders, to its last cluster.
mkdir -p "$scratch/f"
for d in $(seq 1 8); do
    mkdir -p "$scratch/f/D$d"
    for i in $(seq 1 5); do head -c 34000 /dev/urandom > "$scratch/f/D$d/FILE$i.BIN"; done
done
mformat -C -f 1440 -i "$scratch/full.img" ::
(cd "$scratch/f" && mcopy -s -m -i "$scratch/full.img" ./* ::)
free=$(mdir -i "$scratch/full.img" :: | awk '/bytes free/ {gsub(/[^0-9]/, ""); print}')
head -c "$free" /dev/urandom > "$scratch/last.bin"
mcopy -m -i "$scratch/full.img" "$scratch/last.bin" ::LAST.BIN

# The median wall time of a command, in microseconds; the second argument, when given, is run
# before each run and not timed.
median_us() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        [ -n "${2:-}" ] && eval "$2"
        start=$(date +%s%N)
        eval "$1" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

files=$("$tvl" ls "$scratch/tree.img" | tail -n 1)
echo "tree_bench: 2.88M image, $files; median of $runs runs"
ls_us=$(median_us "'$tvl' ls '$scratch/tree.img'")
mdir_us=$(median_us "mdir -/ -a -i '$scratch/tree.img' ::")
echo "  tvl ls IMAGE:               $ls_us us"
echo "  mdir -/ -a -i IMAGE ::      $mdir_us us, tvl ls $(ratio "$ls_us" "$mdir_us") of it (goal: at most 1.0x)"

echo "tree_bench: full 1.44M image ($(mdir -/ -a -i "$scratch/full.img" :: | grep -c ' BIN ') files, $free bytes in the last); median of $runs runs"
fresh="rm -rf '$scratch/o' && mkdir '$scratch/o'"
extract_us=$(median_us "'$tvl' extract '$scratch/full.img' -C '$scratch/o'" "$fresh")
mcopy_us=$(median_us "mcopy -s -m -i '$scratch/full.img' '::*' '$scratch/o/'" "$fresh")
echo "  tvl extract IMAGE -C OUT:   $extract_us us"
echo "  mcopy -s -m -i IMAGE ::*:   $mcopy_us us, tvl extract $(ratio "$extract_us" "$mcopy_us") of it (goal: at most 1.0x)"
