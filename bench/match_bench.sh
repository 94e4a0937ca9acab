#!/usr/bin/env bash
# Figures of `tvl match`: 2,000 raw diskette images of distinct contents (720K each) held
# against a Logiqx DAT of 50,000 roms, 2,000 of them these images, beside sha1sum over the same
# images (the wall time of each, and the ratio), and the peak memory of the match. Prints the
# figures; passes or fails on nothing.
# Usage: bench/match_bench.sh BUILD_FOLDER   (MATCH_BENCH_IMAGES=N, MATCH_BENCH_ROMS=N)
set -euo pipefail
build=$(cd "${1:?usage: match_bench.sh BUILD_FOLDER}" && pwd)
tvl=$build/tvl
[ -x "$tvl" ] || { echo "match_bench: $tvl is not built"; exit 0; }
for tool in mformat python3 sha1sum; do
    command -v "$tool" >/dev/null || { echo "match_bench: $tool not installed"; exit 0; }
done
[ -x /usr/bin/time ] || { echo "match_bench: /usr/bin/time not installed"; exit 0; }
images=${MATCH_BENCH_IMAGES:-2000}
roms=${MATCH_BENCH_ROMS:-50000}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MTOOLSRC=$scratch/mtoolsrc MTOOLS_SKIP_CHECK=1
echo "default_codepage=437" >"$MTOOLSRC"
mkdir "$scratch/images"
mformat -C -f 720 -v BENCH -i "$scratch/base.img" ::
# Each image the same diskette with its own bytes in its data area, and the DAT written beside:
# the images' roms first, then made-up roms to the count.
python3 - "$scratch" "$images" "$roms" <<'PY'
import hashlib, os, random, sys, zlib
scratch, images, roms = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
base = bytearray(open(os.path.join(scratch, "base.img"), "rb").read())
rng = random.Random(27)
with open(os.path.join(scratch, "big.dat"), "w") as dat:
    dat.write('<?xml version="1.0"?>\n<datafile>\n<header><name>Bench</name></header>\n')
    for i in range(images):
        image = bytearray(base)
        image[20000:20000 + 4096] = rng.randbytes(4096)
        name = "disk%05d.img" % i
        open(os.path.join(scratch, "images", name), "wb").write(image)
        dat.write('<game name="Game %05d"><rom name="%s" size="%d" crc="%08x" md5="%s" sha1="%s"/></game>\n'
                  % (i, name, len(image), zlib.crc32(image), hashlib.md5(image).hexdigest(),
                     hashlib.sha1(image).hexdigest()))
    for i in range(images, roms):
        dat.write('<game name="Other %05d"><rom name="o%05d.img" size="737280" crc="%08x" md5="%s" sha1="%s"/></game>\n'
                  % (i, i, rng.getrandbits(32), rng.randbytes(16).hex(), rng.randbytes(20).hex()))
    dat.write('</datafile>\n')
PY
bytes=$(du -sb "$scratch/images" | cut -f1)
echo "match bench: $images raw images of 720K ($((bytes / 1048576)) MiB), a DAT of $roms roms ($(( $(stat -c %s "$scratch/big.dat") / 1048576 )) MiB)"
# Once each to warm the page cache, then timed.
cat "$scratch"/images/* >/dev/null
now() { date +%s%N; }
start=$(now)
(cd "$scratch" && sha1sum images/* >/dev/null)
sha1_ns=$(( $(now) - start ))
start=$(now)
(cd "$scratch" && /usr/bin/time -f %M -o "$scratch/rss" "$tvl" match --dat big.dat images >"$scratch/out")
match_ns=$(( $(now) - start ))
matched=$(tail -n 1 "$scratch/out")
echo "sha1sum over the images: $((sha1_ns / 1000000)) ms"
echo "tvl match over the images (-j $(nproc)): $((match_ns / 1000000)) ms, $(awk -v a="$match_ns" -v b="$sha1_ns" 'BEGIN { printf "%.2f", a / b }')x sha1sum; $(tail -c 200 <<<"$matched" | sed 's/.*; //')"
echo "tvl match peak resident memory: $(cat "$scratch/rss") KB"
start=$(now)
(cd "$scratch" && /usr/bin/time -f %M -o "$scratch/rss1" "$tvl" match -j 1 --dat big.dat images >/dev/null)
echo "tvl match -j 1: $(( ($(now) - start) / 1000000 )) ms, peak resident memory $(cat "$scratch/rss1") KB"
