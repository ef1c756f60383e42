#!/bin/sh
# A program under test that floods its output: FLOOD_MODE=zero writes /dev/zero to
# both streams until it is killed; otherwise 10 MB to each stream, then exit 3.
if [ "${FLOOD_MODE:-}" = zero ]; then
    cat /dev/zero >&2 &
    exec cat /dev/zero
fi
head -c 10000000 /dev/zero | tr '\0' x
head -c 10000000 /dev/zero | tr '\0' y >&2
exit 3
