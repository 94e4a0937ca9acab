# Sourced by the benchmark scripts that make diskette images: mtools set for the PC code page,
# and the pool of files the images are filled from, F0001.DAT to F0121.DAT of mixed sizes, in
# $1/files. Sets MTOOLSRC and MTOOLS_SKIP_CHECK for the caller's mtools commands.
make_file_pool() {
    export MTOOLSRC=$1/mtoolsrc MTOOLS_SKIP_CHECK=1
    echo "default_codepage=437" >"$MTOOLSRC"
    mkdir -p "$1/files"
    for k in $(seq 1 121); do
        head -c $(( (k * 97) % 3000 )) /dev/zero >"$1/files/$(printf 'F%04d.DAT' "$k")"
    done
}
