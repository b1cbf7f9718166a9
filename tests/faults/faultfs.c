// A disk that fails on demand, preloaded into a process of the program (LD_PRELOAD): it
// counts every write, sync, truncate, rename and link of a file below one folder and can
// fail the Nth of them, once or from then on, with ENOSPC or EIO, as SQLite's own tests
// fail their VFS. Everything else passes through untouched.
//
//   QUILLORY_FAULT_DIR     only files below this folder count (required)
//   QUILLORY_FAULT_AT      the call that fails, counted from 1; 0 or unset: none
//   QUILLORY_FAULT_ALWAYS  1: every counted call from that one on fails as well
//   QUILLORY_FAULT_ERRNO   ENOSPC or EIO (the default)
//   QUILLORY_FAULT_MATCH   only files whose path holds this text count
//   QUILLORY_FAULT_KINDS   only these kinds count, e.g. "write,sync"
//   QUILLORY_FAULT_REPORT  at the end the number of counted calls is written here
//   QUILLORY_FAULT_TRACE   each counted call is told on standard error

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_long g_count;

static const char* env(const char* name) {
    const char* v = getenv(name);
    return v && *v ? v : NULL;
}

static int below(const char* path) {
    const char* dir = env("QUILLORY_FAULT_DIR");
    if (!dir || !path)
        return 0;
    char full[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(full, sizeof full))
            return 0;
        size_t n = strlen(full);
        snprintf(full + n, sizeof full - n, "/%s", path);
        path = full;
    }
    if (strncmp(path, dir, strlen(dir)) != 0)
        return 0;
    const char* match = env("QUILLORY_FAULT_MATCH");
    return !match || strstr(path, match);
}

static int fdBelow(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    return below(path);
}

static int kindCounts(const char* kind) {
    const char* kinds = env("QUILLORY_FAULT_KINDS");
    if (!kinds)
        return 1;
    size_t n = strlen(kind);
    for (const char* p = strstr(kinds, kind); p; p = strstr(p + 1, kind))
        if ((p == kinds || p[-1] == ',') && (p[n] == 0 || p[n] == ','))
            return 1;
    return 0;
}

// Counts a call of `kind` on a file that counts; whether it fails, with errno set.
static int fails(const char* kind, int counts) {
    if (!counts || !kindCounts(kind))
        return 0;
    long n = atomic_fetch_add(&g_count, 1) + 1;
    const char* at = env("QUILLORY_FAULT_AT");
    long target = at ? atol(at) : 0;
    int fail = target > 0 && (n == target || (n > target && env("QUILLORY_FAULT_ALWAYS")));
    if (env("QUILLORY_FAULT_TRACE"))
        dprintf(2, "fault: %ld %s%s\n", n, kind, fail ? " FAILS" : "");
    if (fail) {
        const char* e = env("QUILLORY_FAULT_ERRNO");
        errno = e && strcmp(e, "ENOSPC") == 0 ? ENOSPC : EIO;
    }
    return fail;
}

__attribute__((destructor)) static void report(void) {
    const char* file = env("QUILLORY_FAULT_REPORT");
    if (!file)
        return;
    FILE* f = fopen(file, "w");
    if (f) {
        fprintf(f, "%ld\n", atomic_load(&g_count));
        fclose(f);
    }
}

// The C library's own function: POSIX's way of taking a function from dlsym.
static void* nextOf(const char* name) {
    return dlsym(RTLD_NEXT, name);
}
#define NEXT(name)                                                                                 \
    __typeof__(&name) next_##name;                                                                 \
    do {                                                                                           \
        void* found = nextOf(#name);                                                               \
        memcpy(&next_##name, &found, sizeof found);                                                \
    } while (0)

ssize_t write(int fd, const void* buf, size_t n) {
    if (fails("write", fdBelow(fd)))
        return -1;
    NEXT(write);
    return next_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (fails("write", fdBelow(fd)))
        return -1;
    NEXT(pwrite);
    return next_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    if (fails("write", fdBelow(fd)))
        return -1;
    NEXT(pwrite64);
    return next_pwrite64(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* v, int n) {
    if (fails("write", fdBelow(fd)))
        return -1;
    NEXT(writev);
    return next_writev(fd, v, n);
}

int fsync(int fd) {
    if (fails("sync", fdBelow(fd)))
        return -1;
    NEXT(fsync);
    return next_fsync(fd);
}

int fdatasync(int fd) {
    if (fails("sync", fdBelow(fd)))
        return -1;
    NEXT(fdatasync);
    return next_fdatasync(fd);
}

int ftruncate(int fd, off_t size) {
    if (fails("truncate", fdBelow(fd)))
        return -1;
    NEXT(ftruncate);
    return next_ftruncate(fd, size);
}

int ftruncate64(int fd, off64_t size) {
    if (fails("truncate", fdBelow(fd)))
        return -1;
    NEXT(ftruncate64);
    return next_ftruncate64(fd, size);
}

int rename(const char* from, const char* to) {
    if (fails("rename", below(from) || below(to)))
        return -1;
    NEXT(rename);
    return next_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (fails("rename", below(from) || below(to)))
        return -1;
    NEXT(renameat);
    return next_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (fails("rename", below(from) || below(to)))
        return -1;
    NEXT(renameat2);
    return next_renameat2(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    if (fails("link", below(to)))
        return -1;
    NEXT(link);
    return next_link(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (fails("link", below(to)))
        return -1;
    NEXT(linkat);
    return next_linkat(fromDir, from, toDir, to, flags);
}
