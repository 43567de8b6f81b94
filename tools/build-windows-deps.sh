#!/usr/bin/env bash
# Builds the static MinGW-w64 libraries that Debian does not package for Windows and that the
# cross-build needs: libjpeg-turbo and libpng from Debian's own source packages, and GoogleTest
# from Debian's googletest sources. They land in a cache folder keyed by this script, the
# toolchain file and the googletest version, so a machine that built them once skips the work.
#
# Prints the prefix folder (include/, lib/) as its only line on stdout; progress goes to stderr.
# Environment: KV_CACHE_DIR (default ~/.cache/kestrine-vesk), KV_JOBS (parallel jobs).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${KV_JOBS:-$(nproc)}"
cache="${KV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrine-vesk}"

log() { echo "build-windows-deps: $*" >&2; }
fail() { log "$*"; exit 1; }

gtest_version="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null)" \
    || fail "the Debian package googletest is not installed"
key="$( { cat "${BASH_SOURCE[0]}" "$toolchain"; echo "$gtest_version"; } | sha256sum | cut -c1-16)"
prefix="$cache/mingw-deps-$key"

mkdir -p "$cache"
# Two builds on one machine wait for each other instead of writing the same folder.
exec 9> "$cache/.mingw-deps-$key.lock"
flock 9

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Installed straight into the final folder (some installed files record their prefix); the
# marker written last tells a finished folder from one that a stopped build left behind.
rm -rf "$prefix"
stage="$prefix"

# A private deb-src list made from the machine's own Debian entries, and private apt state, so
# the system's apt set-up is never touched. apt checks the signed indexes and the file hashes.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ -n "$codename" ] || fail "no VERSION_CODENAME in /etc/os-release"

write_deb_src_entries() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v c="$codename" '$1 == "deb" {
            for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) break
            if ($(i + 1) ~ "^" c "(-|$)") { $1 = "deb-src"; print }
        }' "$f" >> "$work/apt/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Stanzas are separated by blank lines; keep the enabled "deb" ones for this release.
        awk -v c="$codename" 'BEGIN { RS = ""; ORS = "\n\n" }
        {
            n = split($0, lines, "\n"); keep = 0; enabled = 1; out = ""
            for (i = 1; i <= n; i++) {
                line = lines[i]
                if (line ~ /^#/) continue
                if (line ~ /^Types:/ && line ~ /[ \t]deb([ \t]|$)/) { keep++; line = "Types: deb-src" }
                if (line ~ /^Suites:/ && line ~ ("[ \t]" c "([ \t-]|$)")) keep++
                if (line ~ /^Enabled:[ \t]*no/) enabled = 0
                out = out line "\n"
            }
            if (keep == 2 && enabled) print out
        }' "$f" > "$work/apt/sources.list.d/$(basename "$f")"
    done
}

mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src"
: > "$work/apt/sources.list"
write_deb_src_entries
apt_opts=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "APT::Sandbox::User=root"
    -q
)
log "reading Debian's source indexes"
apt-get "${apt_opts[@]}" update >&2 || fail "apt-get update of the private deb-src list failed"

# A mirror can list a security update whose files it does not carry yet: try the newest
# version first and fall back to older ones.
fetch_source() {
    local package="$1" dest="$2" version
    local versions
    versions="$(apt-cache "${apt_opts[@]}" showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -u)"
    [ -n "$versions" ] || fail "no source package $package in the Debian indexes"
    versions="$(echo "$versions" | sort -r -V)"
    for version in $versions; do
        log "fetching $package $version"
        rm -rf "$work/dl" && mkdir -p "$work/dl"
        if (cd "$work/dl" && apt-get "${apt_opts[@]}" source --download-only "$package=$version" >&2); then
            dpkg-source -x "$work/dl/${package}_${version#*:}.dsc" "$dest" >&2 \
                || fail "unpacking $package $version failed"
            return 0
        fi
        log "$package $version could not be fetched; trying an older version"
    done
    fail "no version of $package could be fetched"
}

cmake_build() {
    local src="$1" build="$2"; shift 2
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$stage" "$@" >&2
    cmake --build "$build" -j "$jobs" >&2
    cmake --install "$build" >&2
}

fetch_source libjpeg-turbo "$work/src/libjpeg-turbo"
fetch_source libpng1.6 "$work/src/libpng"

log "building libjpeg-turbo"
cmake_build "$work/src/libjpeg-turbo" "$work/build/jpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
# JUCE's loader defines JPEG_INTERNALS and so includes the private header too.
cp "$work/src/libjpeg-turbo/jpegint.h" "$stage/include/"
# JUCE includes jpeglib.h inside a namespace after <windows.h>, which already declared a
# global 'boolean'; jconfig.h then skips its own typedef and the namespace lacks the name.
# Both are unsigned char, so the typedef is made unconditional.
jconfig="$stage/include/jconfig.h"
grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || fail "unexpected jconfig.h: no __RPCNDR_H__ guard"
sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* unconditional: see tools/build-windows-deps.sh */|' "$jconfig"

log "building libpng"
cmake_build "$work/src/libpng" "$work/build/png" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF

log "building GoogleTest"
cmake_build /usr/src/googletest "$work/build/gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

touch "$prefix/.complete"
log "done: $prefix"
echo "$prefix"
