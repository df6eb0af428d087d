// SPDX-License-Identifier: GPL-3.0-or-later
// tovix_holdopen FILE SIGNAL: opens FILE for writing (others may read it, as the game allows),
// creates SIGNAL, and keeps FILE open until SIGNAL has been deleted again (at most a minute).
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tovix_holdopen FILE SIGNAL\n", stderr);
        return 64;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    HANDLE signal =
        CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (signal == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(signal);
    for (int i = 0; i < 6000 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(10);
    }
    CloseHandle(file);
    return 0;
}
