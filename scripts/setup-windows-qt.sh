#!/usr/bin/env bash
# Builds Qt's qtbase for 64-bit Windows with mingw-w64 (posix threads) from
# the Debian source package, once per Qt version and set of configure options,
# into a cache outside the checkout; later runs on the same machine reuse it.
#
#   scripts/setup-windows-qt.sh
#
# Prints the install prefix as the one line of its standard output; what it
# does and how long it took goes to standard error. The prefix holds Qt's
# headers, import libraries, DLLs and plugins, with mingw's runtime DLLs in
# its bin/ beside Qt's, and toolchain/ with the CROSS_COMPILE directory.
# Environment: TARVIK_CACHE_DIR (default ${XDG_CACHE_HOME:-$HOME/.cache}/tarvik),
# TARVIK_JOBS (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${TARVIK_CACHE_DIR:-${XDG_CACHE_HOME:-$home/.cache}/tarvik}
jobs=${TARVIK_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
started=$SECONDS

say() { echo "windows-qt: $*" >&2; }
elapsed() { local s=$((SECONDS - $1)); printf '%d min %02d s' $((s / 60)) $((s % 60)); }

# What building needs: the posix-thread cross compilers (qtbase uses
# std::mutex, which the win32-thread ones lack), perl for configure, dpkg-dev
# for unpacking the source package.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev g++ make perl python3 dpkg-dev xz-utils)
TARVIK_SETUP_EXTRA="${packages[*]}" bash "$root/scripts/setup.sh" >&2
# Configure options; a change here gives a new cache entry.
options=(-opensource -confirm-license -xplatform win32-g++ -release -shared
    -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz
    -no-sql-sqlite -no-sql-odbc -no-sql-mysql -no-sql-psql
    -no-feature-tabletevent)
# The Qt version is the one this machine's packages carry, as for the native build.
version=$(apt-cache show --no-all-versions qtbase5-dev 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
[ -n "$version" ] || { say "apt knows no qtbase5-dev: run apt-get update first"; exit 1; }
source_version=${version%+b[0-9]*}
# Raise when the build steps below change in a way that changes the result.
recipe=1
key_text="$source_version ${options[*]} recipe $recipe"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-12)
name=qtbase-${source_version%%+*}-$triplet-$key
prefix=$cache/$name
mkdir -p "$cache"

# Another run building the same entry waits for it instead of building twice.
exec 9>"$cache/$name.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    say "reusing $prefix (Qt $source_version, built $(cat "$prefix/.complete"))"
    echo "$prefix"
    exit 0
fi
say "building qtbase $source_version for Windows into $prefix (about 15 minutes on 8 cores, 43 on 2)"
rm -rf "$prefix"
work=$cache/$name.build
rm -rf "$work"
mkdir -p "$work" "$prefix"

# The source package: a deb-src entry of the machine's own URIs and suites.
fetch_started=$SECONDS
sources_file=/etc/apt/sources.list.d/tarvik-deb-src.list
if ! apt-get source --print-uris qtbase-opensource-src >/dev/null 2>&1; then
    entries=()
    while read -r line; do entries+=("$line"); done < <(
        {
            for f in /etc/apt/sources.list.d/*.sources; do
                [ -e "$f" ] || continue
                # deb822 stanzas: one deb-src line per URI and suite of a "deb" stanza.
                awk 'BEGIN { RS = ""; FS = "\n" }
                    {
                        types = uris = suites = comps = signed = ""
                        for (i = 1; i <= NF; i++) {
                            if ($i ~ /^Types:/) types = substr($i, 7)
                            else if ($i ~ /^URIs:/) uris = substr($i, 6)
                            else if ($i ~ /^Suites:/) suites = substr($i, 8)
                            else if ($i ~ /^Components:/) comps = substr($i, 12)
                            else if ($i ~ /^Signed-By:/) signed = substr($i, 11)
                        }
                        if (types !~ /(^| )deb( |$)/) next
                        gsub(/^ +| +$/, "", signed)
                        n = split(uris, u, " "); m = split(suites, s, " ")
                        for (a = 1; a <= n; a++) for (b = 1; b <= m; b++)
                            print "deb-src" (signed != "" ? " [signed-by=" signed "]" : "") " " u[a] " " s[b] comps
                    }' "$f"
            done
            for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
                [ -e "$f" ] && [ "$f" != "$sources_file" ] || continue
                sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
            done
        } | sort -u)
    [ ${#entries[@]} -gt 0 ] || { say "no deb entry in the apt sources to derive a deb-src entry from"; exit 1; }
    say "adding source entries in $sources_file"
    printf '%s\n' "# Source packages, for scripts/setup-windows-qt.sh" "${entries[@]}" >"$sources_file"
    apt-get update -qq
fi
say "fetching the source of qtbase-opensource-src $source_version"
(cd "$work" && { apt-get source -qq --download-only "qtbase-opensource-src=$source_version" ||
    apt-get source -qq --download-only qtbase-opensource-src; } >&2)
orig=$(find "$work" -maxdepth 1 -name 'qtbase-opensource-src_*.orig.tar.*' -print -quit)
[ -n "$orig" ] || { say "the source package brought no upstream tarball"; exit 1; }
# The upstream tarball alone: Debian's patches are for its Linux packages.
mkdir -p "$work/src"
tar -xf "$orig" -C "$work/src" --strip-components=1
say "source ready in $(elapsed "$fetch_started")"

# CROSS_COMPILE wants one prefix for compilers and binutils alike.
toolchain=$prefix/toolchain
mkdir -p "$toolchain"
for tool in /usr/bin/$triplet-*; do
    base=${tool##*/}
    case $base in
        *-posix | *-win32 | *-gcc-1[0-9]*) continue ;;
    esac
    target=$tool
    [ -e "$tool-posix" ] && target=$tool-posix
    ln -sf "$target" "$toolchain/$base"
done

configure_started=$SECONDS
say "configuring (mostly building qmake on one core)"
mkdir -p "$work/build"
(cd "$work/build" && "$work/src/configure" "${options[@]}" \
    -device-option CROSS_COMPILE="$toolchain/$triplet-" -prefix "$prefix" \
    >"$work/configure.log" 2>&1) || {
    tail -n 40 "$work/configure.log" >&2
    say "configure failed (log: $work/configure.log)"
    exit 1
}
say "configured in $(elapsed "$configure_started")"

make_started=$SECONDS
say "building with $jobs jobs"
(cd "$work/build" && make -j"$jobs" >"$work/make.log" 2>&1) || {
    grep -E 'error|Error' "$work/make.log" | head -n 40 >&2
    say "build failed (log: $work/make.log)"
    exit 1
}
say "built in $(elapsed "$make_started")"
(cd "$work/build" && make install >"$work/install.log" 2>&1) || {
    tail -n 20 "$work/install.log" >&2
    say "install failed (log: $work/install.log)"
    exit 1
}

# mingw's runtime DLLs of the posix-thread compilers, which Qt's DLLs and ours need.
gcc_dir=$(dirname "$("$toolchain/$triplet-g++" -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$(find "$gcc_dir" "/usr/$triplet/lib" -maxdepth 1 -name "$dll" -print -quit)
    [ -n "$found" ] || { say "mingw runtime $dll not found"; exit 1; }
    cp "$found" "$prefix/bin/"
done
rm -rf "$work"
date -u '+%Y-%m-%d %H:%M UTC' >"$prefix/.complete"
say "installed in $prefix ($(du -sh "$prefix" | cut -f1)) in $(elapsed "$started")"
echo "$prefix"
