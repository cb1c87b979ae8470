#!/usr/bin/env bash
# Builds Qt's qtbase for 64-bit Windows with mingw-w64 (posix threads) from
# the Debian source package with its security fixes and the upstream fixes
# that concern Windows, once per Qt version, set of patches, compiler and set
# of configure options, into a cache outside the checkout; later runs on the
# same machine reuse it.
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
# for unpacking the source package, patch for its fixes.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev g++ make perl python3 dpkg-dev xz-utils patch)
TARVIK_SETUP_EXTRA="${packages[*]}" bash "$root/scripts/setup.sh" >&2
# Configure options; a change here gives a new cache entry.
options=(-opensource -confirm-license -xplatform win32-g++ -release -shared
    -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz
    -no-sql-sqlite -no-sql-odbc -no-sql-mysql -no-sql-psql
    -no-feature-tabletevent)
# The Qt version is the one the native build uses.
native_version=$(dpkg-query -W -f='${source:Version}' qtbase5-dev 2>/dev/null) || true
[ -n "$native_version" ] || { say "qtbase5-dev is not installed: the native Qt's version is unknown"; exit 1; }
package=qtbase-opensource-src

# The source package: a deb-src entry of the machine's own URIs and suites.
sources_file=/etc/apt/sources.list.d/tarvik-deb-src.list
if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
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
# The native Qt's own source when apt still has it, else the one apt offers;
# the entry is named after the one actually built.
wanted=$package=$native_version
uris=$(apt-get source --print-uris "$wanted" 2>/dev/null) || {
    wanted=$package
    uris=$(apt-get source --print-uris "$wanted" 2>/dev/null) || { say "apt offers no source of $package"; exit 1; }
}
version=$(printf '%s\n' "$uris" | awk -v p="${package}_" '$2 ~ /\.dsc$/ && index($2, p) == 1 { print substr($2, length(p) + 1, length($2) - length(p) - 4) }' | head -n 1)
[ -n "$version" ] || { say "apt names no .dsc file for $package"; exit 1; }
[ "$version" = "${native_version#*:}" ] ||
    say "NOTE: the Windows Qt is $version, not the native Qt's $native_version, whose source apt cannot fetch; their fixes may differ"

# The downloaded source stays in the cache: later runs read its patches
# without fetching it again.
source_dir=$cache/sources/${package}_$version
mkdir -p "$cache/sources"
exec 8>"$source_dir.lock"
flock 8
if [ ! -f "$source_dir/.complete" ]; then
    fetch_started=$SECONDS
    say "fetching the source of $package $version"
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    (cd "$source_dir" && apt-get source -qq --download-only "$wanted" >&2)
    [ -f "$source_dir/${package}_$version.dsc" ] || { say "apt fetched no ${package}_$version.dsc"; exit 1; }
    debian_tar=$(find "$source_dir" -maxdepth 1 -name "${package}_$version.debian.tar.*" -print -quit)
    [ -n "$debian_tar" ] || { say "the source package brought no debian tarball with its patches"; exit 1; }
    tar -xf "$debian_tar" -C "$source_dir" debian/patches
    touch "$source_dir/.complete"
    say "source fetched in $(elapsed "$fetch_started")"
fi
exec 8>&-
patches_dir=$source_dir/debian/patches
[ -f "$patches_dir/series" ] || { say "the source package has no debian/patches/series"; exit 1; }

# Debian's patches, in the order of its series file: every security fix (named
# after its CVE), and the upstream fixes read and found to be in code built
# for Windows. The rest are for Linux (xcb, AT-SPI, xkbcommon, GNOME sessions),
# other ports (kFreeBSD, Hurd, ARMv4), code not built here (the SQL drivers,
# OpenSSL, for which mingw has no headers), or Debian's own packaging.
fixes=(mime_globs.diff fusion_checkable_qpushbutton.diff fix_recursion_crash.diff
    qmenu_set_transient_parent.diff image_deletion_order.diff qshapedpixmapwindow_no_tooltip.diff)
chosen=() strips=() left_out=()
while read -r patch_name patch_option _; do
    case $patch_name in '' | '#'*) continue ;; esac
    if [[ $patch_name == CVE-* ]] || [[ " ${fixes[*]} " == *" $patch_name "* ]]; then
        chosen+=("$patch_name")
        # A series line may give the patch's strip level.
        [[ $patch_option == -p[0-9] ]] && strips+=("$patch_option") || strips+=(-p1)
    else
        left_out+=("$patch_name")
    fi
done <"$patches_dir/series"
for fix in "${fixes[@]}"; do
    [[ " ${chosen[*]} " == *" $fix "* ]] || say "upstream fix $fix is not in $package $version"
done

# The compiler is part of the entry: its runtime DLLs are copied in with Qt,
# and a newer compiler needs Qt built again with it.
toolchain_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix-runtime binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
compiler=$(dpkg-query -W -f='${Package}=${Version} ' "${toolchain_packages[@]}") ||
    { say "the mingw-w64 compiler packages are not all installed"; exit 1; }

# Raise when the build steps below change in a way that changes the result.
# The chosen patches go into the key by content; with the source version,
# they settle which of them apply.
recipe=2
key_text="$version ${options[*]} recipe $recipe compiler $compiler patches"
for i in "${!chosen[@]}"; do
    key_text+=" ${chosen[i]} ${strips[i]} $(sha256sum <"$patches_dir/${chosen[i]}" | cut -c1-64)"
done
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-12)
name=qtbase-$version-$triplet-$key
prefix=$cache/$name

# Another run building the same entry waits for it instead of building twice.
exec 9>"$cache/$name.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    say "reusing $prefix (Qt $version, built $(cat "$prefix/.complete"))"
    say "its security fixes: $(grep '^CVE-' "$prefix/patches-applied" | paste -sd ' ')"
    say "its upstream fixes: $(grep -v '^CVE-' "$prefix/patches-applied" | paste -sd ' ')"
    echo "$prefix"
    exit 0
fi
say "building qtbase $version for Windows into $prefix (about 15 minutes on 8 cores, 43 on 2)"
rm -rf "$prefix"
work=$cache/$name.build
rm -rf "$work"
mkdir -p "$work/src" "$prefix"
orig=$(find "$source_dir" -maxdepth 1 -name "${package}_*.orig.tar.*" -print -quit)
[ -n "$orig" ] || { say "the source package brought no upstream tarball"; exit 1; }
tar -xf "$orig" -C "$work/src" --strip-components=1
say "left out of Debian's patches: ${left_out[*]}"
# No fuzz, as dpkg-source applies them; a security fix that does not apply
# stops the build, an upstream fix that does not is left out and said.
applied=()
for i in "${!chosen[@]}"; do
    patch_name=${chosen[i]}
    patch_args=("${strips[i]}" --forward --batch --fuzz=0 --no-backup-if-mismatch -d "$work/src" -i "$patches_dir/$patch_name")
    if ! out=$(patch --dry-run "${patch_args[@]}" 2>&1); then
        printf '%s\n' "$out" >&2
        if [[ $patch_name == CVE-* ]]; then
            say "security fix $patch_name does not apply to $package $version: stopping, a Qt without it is not built"
            exit 1
        fi
        say "upstream fix $patch_name does not apply to $package $version: left out"
        continue
    fi
    patch -s "${patch_args[@]}" >&2
    applied+=("$patch_name")
    if [[ $patch_name == CVE-* ]]; then
        say "applied security fix $patch_name"
    else
        say "applied upstream fix $patch_name"
    fi
done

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
printf '%s\n' "${applied[@]}" >"$prefix/patches-applied"
rm -rf "$work"
date -u '+%Y-%m-%d %H:%M UTC' >"$prefix/.complete"
say "installed in $prefix ($(du -sh "$prefix" | cut -f1)) in $(elapsed "$started")"
echo "$prefix"
