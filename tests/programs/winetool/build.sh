#!/bin/sh
# Rebuilds WineTool.exe (Debian package gcc-mingw-w64-x86-64) and records the hashes of the
# source and the program it was built from in WineTool.sha256 (a test compares them).
set -e
cd "$(dirname "$0")"
x86_64-w64-mingw32-gcc -municode -O2 -s -Wall -Wl,--no-insert-timestamp -o WineTool.exe WineTool.c -lshell32
sha256sum WineTool.c WineTool.exe > WineTool.sha256
