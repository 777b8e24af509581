#!/usr/bin/env bash
# Fetches Debian's source of the Duktape 2.7 library and prepares the one
# build configuration the program needs, into DEST:
#   tools/duktape-source.sh DEST
# DEST then holds duktape.c, duktape.h and duk_config.h, and the library's
# licence. CMake runs this once per cache folder (see cmake/Duktape.cmake);
# nothing of it is kept in the repository.
#
# The configuration is Duktape's prepared default (the one Debian builds its
# library from) with two options on: the bytecode executor's interrupt
# counter and, on it, the execution-time check that calls
# norvela_duktape_exec_timeout(heap user data), so that the program can stop
# a script that runs too long; the executor checks more often (below).
# Time spent inside built-ins is checked as well: the regular-expression
# executor and the string searches (indexOf, replace, split) ask the same
# question as they go, and once the program says the script is stopped
# (norvela_duktape_allocation_stopped) a failed allocation is not retried
# after rounds of garbage collection. Destroying the heap runs no finalizer.
# Duktape's own configure tool is Python 2, which Debian 12 no longer has;
# these two options are plain switches of duk_config.h, so they are set
# there directly.
#
# The source comes from the machine's own Debian archive (the deb-src twin of
# every deb entry of its apt sources), through a private source list and
# state folder: the system's apt configuration is left as it is.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 DEST" >&2
    exit 2
fi
dest=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/norvela-duktape.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/state/lists/partial" "$work/cache/archives/partial" "$work/src"

# One-line entries: every "deb" line becomes a "deb-src" line.
: >"$work/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$work/sources.list"
done
# deb822 entries: the same entries with the source type.
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/parts/$(basename "$sources")"
done

apt_private() {
    apt-get -q -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts="$work/parts" \
        -o Dir::State="$work/state" -o Dir::Cache="$work/cache" \
        -o Dir::State::status=/var/lib/dpkg/status -o Debug::NoLocking=1 \
        -o APT::Sandbox::User="$(id -un)" "$@"
}

# An entry without sources (a third-party archive) fails alone; apt-get
# source below says whether Debian's was reached.
apt_private update >"$work/update.log" 2>&1 || true
if ! (cd "$work/src" && apt_private source --download-only duktape >"$work/source.log" 2>&1); then
    cat "$work/update.log" "$work/source.log" >&2
    echo "duktape-source.sh: could not fetch Debian's duktape source" >&2
    exit 1
fi
(cd "$work/src" && dpkg-source --no-check -x duktape_*.dsc unpacked >/dev/null)
src=$work/src/unpacked
if ! grep -Eq '^#define DUK_VERSION +20700L' "$src/src/duktape.h"; then
    echo "duktape-source.sh: Debian's duktape is not version 2.7.0" >&2
    exit 1
fi

out=$work/out
mkdir "$out"
cp "$src/src/duktape.h" "$src/LICENSE.txt" "$out/"
# The executor looks at the time every 256 Ki bytecode instructions; a loop
# around a slow built-in (a join of a long array) would then run on for
# minutes past its time. Every 1 Ki instructions costs about 1 % of a loop
# that does nothing else.
sed 's/^#define DUK_HTHREAD_INTCTR_DEFAULT (256L \* 1024L)$/#define DUK_HTHREAD_INTCTR_DEFAULT (1024L)/' \
    "$src/src/duktape.c" >"$work/duktape-interval.c"
grep -q '^#define DUK_HTHREAD_INTCTR_DEFAULT (1024L)$' "$work/duktape-interval.c" || {
    echo "duktape-source.sh: duktape.c does not have the expected interrupt interval" >&2
    exit 1
}
# The regular-expression executor counts its steps (it gives up only after
# 10^9 of them, some 20 seconds): every 64 Ki steps it asks for the time.
# The string searches weigh each comparison by its length and ask after
# every mebibyte compared. A failed allocation of a stopped script goes back
# at once: the collections between retries would take seconds on a full heap.
# Each of them also sets the executor's interrupt counter to 0, so that the
# executor's own check follows at the next instruction, even in a catch.
# Destroying the heap runs no finalizer of the script: its collections skip
# them, and the last round that calls every finalizer left is gone. A script
# cannot then keep the program from ending after its call has returned.
awk '
# Every line goes out one line late, so that the helper can go above the
# return type that stands on the line before a function name.
function emit(line) { if (have) print held; held = line; have = 1 }
/^\t\tre_ctx->steps_count\+\+;$/ {
    emit($0)
    emit("\t\tif ((re_ctx->steps_count & 0xffffUL) == 0 && DUK_USE_EXEC_TIMEOUT_CHECK(re_ctx->thr->heap->heap_udata)) {")
    emit("\t\t\tre_ctx->thr->interrupt_counter = 0;")
    emit("\t\t\tDUK_ERROR_RANGE(re_ctx->thr, \"execution timeout\");")
    emit("\t\t\tDUK_WO_NORETURN(return NULL;);")
    emit("\t\t}")
    steps++; next
}
/^\tfor \(i = 0; i < DUK_HEAP_ALLOC_FAIL_MARKANDSWEEP_LIMIT; i\+\+\) \{$/ {
    emit("\tif (norvela_duktape_allocation_stopped(heap->heap_udata)) {")
    emit("\t\tif (heap->curr_thread != NULL) {")
    emit("\t\t\theap->curr_thread->interrupt_counter = 0;")
    emit("\t\t}")
    emit("\t\treturn NULL;")
    emit("\t}")
    emit($0)
    retries++; next
}
/^\tDUK_D\(DUK_DPRINT\("execute finalizers before freeing heap"\)\);$/ {
    emit($0)
    emit("\theap->pf_skip_finalizers = 1;")
    destroying = 1; next
}
/^\tDUK_ASSERT\(heap->pf_skip_finalizers == 0\);$/ && destroying == 1 {
    destroying = 2; next
}
/^\tduk__free_run_finalizers\(heap\);$/ {
    emit("\t/* No finalizer runs when the heap is destroyed. */")
    lastround++; next
}
/^duk__str_search_shared\(duk_hthread \*thr, / && !helper {
    print "static __thread duk_size_t norvela__search_work;"
    print "DUK_LOCAL int norvela__search_memcmp(duk_hthread *thr, const void *p, const void *q, duk_size_t length) {"
    print "\tnorvela__search_work += length + 1;"
    print "\tif (norvela__search_work >= 0x100000UL) {"
    print "\t\tnorvela__search_work = 0;"
    print "\t\tif (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {"
    print "\t\t\tthr->interrupt_counter = 0;"
    print "\t\t\tDUK_ERROR_RANGE(thr, \"execution timeout\");"
    print "\t\t}"
    print "\t}"
    print "\treturn duk_memcmp(p, q, (size_t) length);"
    print "}"
    print ""
    emit($0)
    helper = 1; next
}
/duk_memcmp\(\(const void \*\) p, \(const void \*\) q_start, \(size_t\) q_blen\) == 0/ && helper {
    sub(/duk_memcmp\(\(const void \*\) p, \(const void \*\) q_start, \(size_t\) q_blen\)/,
        "norvela__search_memcmp(thr, (const void *) p, (const void *) q_start, (duk_size_t) q_blen)")
    searches++
}
{ emit($0) }
END {
    if (have) print held
    if (steps != 1 || retries != 3 || !helper || searches != 3 || destroying != 2 || lastround != 1) exit 1
}' "$work/duktape-interval.c" >"$out/duktape.c" || {
    echo "duktape-source.sh: duktape.c does not have the expected executor, allocator, searches and heap destruction" >&2
    exit 1
}
awk '
/^#undef DUK_USE_INTERRUPT_COUNTER$/ { print "#define DUK_USE_INTERRUPT_COUNTER"; n++; next }
/^#undef DUK_USE_EXEC_TIMEOUT_CHECK$/ {
    print "#if defined(__cplusplus)"
    print "extern \"C\""
    print "#endif"
    print "duk_bool_t norvela_duktape_exec_timeout(void *udata);"
    print "#if defined(__cplusplus)"
    print "extern \"C\""
    print "#endif"
    print "duk_bool_t norvela_duktape_allocation_stopped(void *udata);"
    print "#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) norvela_duktape_exec_timeout((udata))"
    n++; next
}
{ print }
END { if (n != 2) exit 1 }' "$src/src/duk_config.h" >"$out/duk_config.h" || {
    echo "duktape-source.sh: duk_config.h does not have the expected options" >&2
    exit 1
}

# Appears whole or not at all, also when two builds prepare it at once.
mkdir -p "$(dirname "$dest")"
staged=$(mktemp -d "$(dirname "$dest")/.duktape.XXXXXX")
chmod 755 "$staged"
cp "$out"/* "$staged/"
if ! mv -T "$staged" "$dest" 2>/dev/null; then
    rm -rf "$staged"
    [ -f "$dest/duktape.c" ] || { echo "duktape-source.sh: cannot create $dest" >&2; exit 1; }
fi
