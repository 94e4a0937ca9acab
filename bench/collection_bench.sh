#!/usr/bin/env bash
# Figures of collections as they are kept: 5,000 generated diskette images of the same contents
# twice, once all raw and once mixed (half raw, a fifth in zip, a tenth in 7z, a tenth ImageDisk,
# a tenth TeleDisk); `tvl catalog` and then `tvl batch` with its report over each (wall time,
# processor time, peak memory, and the mixed run over the raw one); a zip holding one 2 GiB
# FAT16 image read to its end for the checksums (peak memory); `tvl dir` on a raw image beside
# `mdir -a`, and on the same image as ImageDisk (a decoder child started and ended). Prints
# the figures; passes or fails on nothing.
# Usage: bench/collection_bench.sh BUILD_FOLDER   (COLLECTION_BENCH_IMAGES=N for fewer images)
set -euo pipefail
build=$(cd "${1:?usage: collection_bench.sh BUILD_FOLDER}" && pwd)
tvl=$build/tvl
[ -x "$tvl" ] || { echo "collection_bench: $tvl is not built"; exit 0; }
for tool in mformat mcopy zip 7z dsktrans mkfs.fat; do
    command -v "$tool" >/dev/null || { echo "collection_bench: $tool not installed"; exit 0; }
done
[ -x /usr/bin/time ] || { echo "collection_bench: /usr/bin/time not installed"; exit 0; }
images=${COLLECTION_BENCH_IMAGES:-5000}
jobs=${COLLECTION_BENCH_JOBS:-$(nproc)}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MTOOLSRC=$scratch/mtoolsrc MTOOLS_SKIP_CHECK=1
echo "default_codepage=437" >"$MTOOLSRC"
mkdir "$scratch/pool" "$scratch/raw" "$scratch/mixed" "$scratch/files"
for k in $(seq 1 40); do
    head -c $(( (k * 1733) % 20000 )) /dev/urandom >"$scratch/files/$(printf 'F%04d.DAT' "$k")"
done
# Ten diskettes, each once as a raw image and in each container the mixed collection holds.
sizes=(360 720 1200 1440 720 360 1440 720 1200 1440)
for p in $(seq 0 9); do
    image=$scratch/pool/p$p.img
    mformat -C -f "${sizes[$p]}" -v "POOL$p" -i "$image" ::
    (cd "$scratch/files" && mcopy -i "$image" $(ls | head -n $((4 + p * 3))) ::)
    (cd "$scratch/pool" && zip -q "p$p.zip" "p$p.img" && 7z a -bd -bso0 "p$p.7z" "p$p.img" &&
        dsktrans -otype imd "p$p.img" "p$p.imd" >/dev/null 2>&1 &&
        dsktrans -otype tele "p$p.img" "p$p.td0" >/dev/null 2>&1)
done
for i in $(seq 0 $((images - 1))); do
    p=$((i % 10))
    name=$(printf 'd%05d' "$i")
    cp "$scratch/pool/p$p.img" "$scratch/raw/$name.img"
    case $(( (i / 10) % 10 )) in
        0|1|2|3|4) cp "$scratch/pool/p$p.img" "$scratch/mixed/$name.img" ;;
        5|6) cp "$scratch/pool/p$p.zip" "$scratch/mixed/$name.zip" ;;
        7) cp "$scratch/pool/p$p.7z" "$scratch/mixed/$name.7z" ;;
        8) cp "$scratch/pool/p$p.imd" "$scratch/mixed/$name.imd" ;;
        9) cp "$scratch/pool/p$p.td0" "$scratch/mixed/$name.td0" ;;
    esac
done

# "wall user sys peak-KB" of one command run in the scratch folder.
measure() {
    (cd "$scratch" && /usr/bin/time -o "$scratch/time" -f '%e %U %S %M' "$@" \
        >/dev/null 2>"$scratch/said") || true
    tail -n 1 "$scratch/time"
}
declare -A wall cpu peak
for set in raw mixed; do
    read -r w u s m <<<"$(measure "$tvl" catalog "$set" -o "$set.csv")"
    wall[$set.catalog]=$w cpu[$set.catalog]=$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}') peak[$set.catalog]=$m
    rows=$(($(wc -l <"$scratch/$set.csv") - 1))
    read -r w u s m <<<"$(measure "$tvl" batch "$set.csv" -j "$jobs" -o "$set.pdf" \
        --report "$set-report.csv" --work "$set.work")"
    wall[$set.batch]=$w cpu[$set.batch]=$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}') peak[$set.batch]=$m
    ok=$(grep -c ',ok,' "$scratch/$set-report.csv" || true)
    echo "$set: $rows catalogue rows, $ok labelled"
    rm -rf "$scratch/$set.work"
done
echo "tvl catalog + tvl batch -j $jobs --report, $images images of the same contents:"
for set in raw mixed; do
    for step in catalog batch; do
        printf '  %-5s %-7s wall %7.2f s, cpu %7.2f s, peak %7d KB\n' "$set" "$step" \
            "${wall[$set.$step]}" "${cpu[$set.$step]}" "${peak[$set.$step]}"
    done
done
awk -v rc="${wall[raw.catalog]}" -v rb="${wall[raw.batch]}" -v mc="${wall[mixed.catalog]}" \
    -v mb="${wall[mixed.batch]}" 'BEGIN {
    printf "  mixed over raw, catalog + batch wall time: %.2fx\n", (mc + mb) / (rc + rb > 0 ? rc + rb : 0.01) }'

# One 2 GiB FAT16 image in a zip, read to its end through the checksums.
mkfs.fat -C -F 16 -n BIGDISK "$scratch/BIG.IMG" 2097152 >/dev/null
head -c $((64 * 1024 * 1024)) /dev/urandom | dd of="$scratch/BIG.IMG" bs=1M seek=1024 conv=notrunc \
    status=none
(cd "$scratch" && zip -q -1 big.zip BIG.IMG && rm BIG.IMG)
printf 'image,name,master\nbig.zip,Big,n\n' >"$scratch/big.csv"
read -r w u s m <<<"$(measure "$tvl" batch big.csv -o big.txt --report big-report.csv --work big.work)"
echo "a zip of one 2 GiB FAT16 image ($(du -m "$scratch/big.zip" | cut -f1) MiB), batch with the report's checksums:"
printf '  wall %.2f s, cpu %.2f s, peak %d KB; row: %s\n' "$w" "$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}')" \
    "$m" "$(sed -n 2p "$scratch/big-report.csv" | awk -F, '{print $17", "$18", "$19" bytes"}')"

# tvl dir on a raw image beside mdir -a, 200 runs each.
image=$scratch/pool/p3.img
mkdir "$scratch/w"
runs=200
start=$(date +%s%N)
for _ in $(seq "$runs"); do "$tvl" dir "$image" -C "$scratch/w" >/dev/null; done
mid=$(date +%s%N)
for _ in $(seq "$runs"); do mdir -a -i "$image" :: >/dev/null; done
end=$(date +%s%N)
for _ in $(seq "$runs"); do "$tvl" dir "$scratch/pool/p3.imd" -C "$scratch/w" >/dev/null; done
imd=$(date +%s%N)
echo "tvl dir on a raw 1.44M image: $(( (mid - start) / runs / 1000 )) us per run; mdir -a: $(( (end - mid) / runs / 1000 )) us per run; the same as ImageDisk: $(( (imd - end) / runs / 1000 )) us per run (means of $runs)"
