#!/bin/sh
# Strips as Debian's own packaging does: the symbols, and the compiler's
# notes, which nothing reads at run time.
exec strip --remove-section=.comment --remove-section=.note "$@"
