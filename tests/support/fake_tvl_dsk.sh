#!/bin/sh
# A stand-in for `tvl-dsk serve`: answers its first request with the sectors "SECTORS" (sectors
# of one byte, none marked), then crashes on the next, as a decoding library may on what an
# earlier image left behind.
length=$(head -c 4 | od -An -tu4 | tr -d ' ')
head -c "$length" >/dev/null
printf '\020\000\000\000%s\001\000\000\000\000\000\000\000%s' SECTORS 0
head -c 4 >/dev/null
kill -SEGV $$
