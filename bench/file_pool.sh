# Sourced by the benchmark scripts that make diskette images: mtools set for the PC code page,
# and the pool of files the images are filled from, F0001.DAT to F0121.DAT of mixed sizes, in
# $1/files. Sets MTOOLSRC and MTOOLS_SKIP_CHECK for the caller's mtools commands. With
# make_image_pool, 64 mixed images (sizes, name counts) from those files, $1/disks/d00.img to
# d63.img, which the benchmarks' catalogues name over and over.
make_file_pool() {
    export MTOOLSRC=$1/mtoolsrc MTOOLS_SKIP_CHECK=1
    echo "default_codepage=437" >"$MTOOLSRC"
    mkdir -p "$1/files"
    for k in $(seq 1 121); do
        head -c $(( (k * 97) % 3000 )) /dev/zero >"$1/files/$(printf 'F%04d.DAT' "$k")"
    done
}

make_image_pool() {
    mkdir "$1/disks"
    local sizes=(360 720 1200 1440 2880 180 1440 720)
    local counts=(3 12 23 40 56 75 90 121)
    local i kb n image
    for i in $(seq 0 63); do
        kb=${sizes[$((i % 8))]}
        n=${counts[$((i / 8))]}
        [ "$kb" -le 180 ] && [ "$n" -gt 60 ] && n=60
        [ "$kb" -le 720 ] && [ "$n" -gt 110 ] && n=110
        image=$(printf '%s/disks/d%02d.img' "$1" "$i")
        mformat -C -f "$kb" -i "$image" ::
        (cd "$1/files" && mcopy -i "$image" $(ls | head -n "$n") ::)
    done
}
