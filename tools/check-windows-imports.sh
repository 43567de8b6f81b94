#!/usr/bin/env bash
# Fails unless every DLL that the given Windows binaries import is part of Windows itself, so
# the plug-in runs on a machine where nothing but Windows is installed (no MinGW runtime, no
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside it).
#
#   check-windows-imports.sh <file.dll|file.exe|file.vst3>...
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 <Windows binary>..." >&2; exit 2; }

# System DLLs present on every 64-bit Windows from 7 on. A new import that is not listed here
# fails the check until someone has made sure it belongs on this list.
declare -A is_system_dll
for dll in advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll \
        dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll \
        oleaut32.dll opengl32.dll rpcrt4.dll secur32.dll setupapi.dll shell32.dll shlwapi.dll \
        user32.dll uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll winspool.drv \
        ws2_32.dll wsock32.dll; do
    is_system_dll[$dll]=1
done

status=0
for binary in "$@"; do
    [ -f "$binary" ] || { echo "FAIL: $binary: no such file" >&2; status=1; continue; }
    if ! headers="$(x86_64-w64-mingw32-objdump -p "$binary" 2>&1)"; then
        echo "FAIL: $binary: not a Windows binary" >&2
        status=1
        continue
    fi
    imports="$(awk '/DLL Name:/ { print tolower($3) }' <<< "$headers")"
    if [ -z "$imports" ]; then
        echo "FAIL: $binary: no import table found" >&2
        status=1
        continue
    fi
    foreign=()
    for dll in $imports; do
        [ -n "${is_system_dll[$dll]:-}" ] || foreign+=("$dll")
    done
    if [ ${#foreign[@]} -gt 0 ]; then
        echo "FAIL: $binary imports DLLs that Windows does not have: ${foreign[*]}" >&2
        status=1
    else
        echo "ok: $binary imports only system DLLs:" $imports
    fi
done
exit $status
