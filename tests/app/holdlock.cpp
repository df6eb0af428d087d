// SPDX-License-Identifier: GPL-3.0-or-later
// tovix_holdlock LOCKFILE: takes LOCKFILE as Qt takes its lock files (QLockFile), as another
// program, or a second Tovix in the middle of a store, holds the settings lock; prints "locked"
// (or "busy" when another holds it already) and keeps it until its standard input ends.
#include <QLockFile>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tovix_holdlock LOCKFILE\n", stderr);
        return 64;
    }
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock(0)) {
        std::puts("busy");
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;  // the lock goes with `lock`
}
