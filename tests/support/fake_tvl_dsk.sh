#!/bin/sh
# A stand-in for `tvl-dsk serve`: answers its first request with the sectors "SECTORS", then
# crashes on the next, as a decoding library may on what an earlier image left behind.
length=$(head -c 4 | od -An -tu4 | tr -d ' ')
head -c "$length" >/dev/null
printf '\010\000\000\000%s' SECTORS0
head -c 4 >/dev/null
kill -SEGV $$
