/* The start of the one-file installer. It needs nothing but the C library,
 * so it runs on a desktop that has never seen Qt: it unpacks the installer
 * with the libraries and plugins it carries into a private folder of the
 * user's (once per content, the folder named by its hash), then runs it
 * from there with the file it was started as named in the environment. */
#define _GNU_SOURCE
#include "bundleformat.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zstd.h>

#define PROGRAM_IN_BUNDLE "Quorrel"
#define STALE_PREFIX ".tmp-"

static void fail(const char *what, const char *path)
{
    fprintf(stderr, "Quorrel: %s %s: %s\n", what, path, strerror(errno));
}

/* A folder nobody but the user (or root) can change, reached only through
 * such folders: what runs from below it cannot have been put there by
 * another user. */
static int isTrustedFolder(const char *path)
{
    char walk[PATH_MAX];
    if (snprintf(walk, sizeof walk, "%s", path) >= (int)sizeof walk || walk[0] != '/')
        return 0;
    for (;;) {
        struct stat st;
        if (lstat(walk, &st) != 0 || !S_ISDIR(st.st_mode))
            return 0;
        if (st.st_uid != geteuid() && st.st_uid != 0)
            return 0;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return 0;
        char *slash = strrchr(walk, '/');
        if (slash == walk) {
            if (walk[1] == '\0')
                return 1;
            walk[1] = '\0';
        } else {
            *slash = '\0';
        }
    }
}

/* Makes path and its missing parents, private to the user. */
static int makeFolders(const char *path)
{
    char walk[PATH_MAX];
    if (snprintf(walk, sizeof walk, "%s", path) >= (int)sizeof walk)
        return -1;
    for (char *p = walk + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (mkdir(walk, 0700) != 0 && errno != EEXIST)
            return -1;
        *p = '/';
    }
    return mkdir(walk, 0700) != 0 && errno != EEXIST ? -1 : 0;
}

static int removeEntry(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    return remove(path);
}

static void removeTree(const char *path)
{
    nftw(path, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

/* Folders that unpacking runs which were killed left behind; the process
 * that made one is named in it. */
static void removeStaleFolders(const char *base)
{
    DIR *dir = opendir(base);
    if (!dir)
        return;
    struct dirent *entry;
    while ((entry = readdir(dir))) {
        if (strncmp(entry->d_name, STALE_PREFIX, strlen(STALE_PREFIX)) != 0)
            continue;
        const long pid = strtol(entry->d_name + strlen(STALE_PREFIX), NULL, 10);
        if (pid > 0 && (kill((pid_t)pid, 0) == 0 || errno != ESRCH))
            continue;
        char path[PATH_MAX];
        if (snprintf(path, sizeof path, "%s/%s", base, entry->d_name) < (int)sizeof path)
            removeTree(path);
    }
    closedir(dir);
}

/* Some running program was started from below folder. */
static int isInUse(const char *folder)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return 1;
    const size_t length = strlen(folder);
    int used = 0;
    struct dirent *entry;
    while (!used && (entry = readdir(proc))) {
        char link[64], exe[PATH_MAX];
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' ||
            snprintf(link, sizeof link, "/proc/%s/exe", entry->d_name) >= (int)sizeof link)
            continue;
        const ssize_t n = readlink(link, exe, sizeof exe - 1);
        if (n <= 0)
            continue;
        exe[n] = '\0';
        used = strncmp(exe, folder, length) == 0 && exe[length] == '/';
    }
    closedir(proc);
    return used;
}

static int isHash(const char *hash)
{
    for (int i = 0; i < QUORREL_BUNDLE_HASH_LENGTH; ++i) {
        if (hash[i] == '\0' || !strchr("0123456789abcdef", hash[i]))
            return 0;
    }
    return 1;
}

/* What other versions of the installer unpacked goes once nothing runs from
 * it; one unpacked only minutes ago may be about to start. */
static void removeOtherVersions(const char *base, const char *hash)
{
    DIR *dir = opendir(base);
    if (!dir)
        return;
    const time_t now = time(NULL);
    struct dirent *entry;
    while ((entry = readdir(dir))) {
        char path[PATH_MAX];
        struct stat st;
        if (strlen(entry->d_name) != QUORREL_BUNDLE_HASH_LENGTH || !isHash(entry->d_name) ||
            strcmp(entry->d_name, hash) == 0 ||
            snprintf(path, sizeof path, "%s/%s", base, entry->d_name) >= (int)sizeof path ||
            lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || now - st.st_mtime < 10 * 60 ||
            isInUse(path))
            continue;
        removeTree(path);
    }
    closedir(dir);
}

static int isSafeRelativePath(const char *path)
{
    if (path[0] == '/' || path[0] == '\0')
        return 0;
    for (const char *p = path; *p;) {
        const char *end = strchr(p, '/');
        const size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length == 0 || (length == 2 && p[0] == '.' && p[1] == '.') ||
            (length == 1 && p[0] == '.'))
            return 0;
        p += length + (end ? 1 : 0);
    }
    return 1;
}

static int writeAll(int fd, const unsigned char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

/* Writes the entries of the unpacked bundle below folder; 0 when all are
 * there. */
static int writeEntries(const char *folder, const unsigned char *data, size_t size)
{
    size_t at = 0;
    for (;;) {
        struct QuorrelBundleEntry entry;
        if (size - at < sizeof entry) {
            errno = EILSEQ;
            return -1;
        }
        memcpy(&entry, data + at, sizeof entry);
        at += sizeof entry;
        if (entry.type == 'E')
            return 0;
        if (entry.pathLength >= PATH_MAX || size - at < entry.pathLength ||
            size - at - entry.pathLength < entry.dataLength) {
            errno = EILSEQ;
            return -1;
        }
        char relative[PATH_MAX];
        memcpy(relative, data + at, entry.pathLength);
        relative[entry.pathLength] = '\0';
        at += entry.pathLength;
        const unsigned char *content = data + at;
        at += entry.dataLength;
        char path[PATH_MAX];
        if (!isSafeRelativePath(relative) ||
            snprintf(path, sizeof path, "%s/%s", folder, relative) >= (int)sizeof path) {
            errno = EILSEQ;
            return -1;
        }
        if (entry.type == 'D') {
            if (mkdir(path, 0700) != 0)
                return -1;
        } else if (entry.type == 'L') {
            char target[PATH_MAX];
            if (entry.dataLength >= sizeof target) {
                errno = EILSEQ;
                return -1;
            }
            memcpy(target, content, entry.dataLength);
            target[entry.dataLength] = '\0';
            if (symlink(target, path) != 0)
                return -1;
        } else if (entry.type == 'F') {
            const int fd =
                open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.mode & 0755);
            if (fd < 0)
                return -1;
            const int written = writeAll(fd, content, entry.dataLength);
            if (close(fd) != 0 || written != 0)
                return -1;
        } else {
            errno = EILSEQ;
            return -1;
        }
    }
}

/* Unpacks the bundle into a new folder below base and gives it its final
 * name only when it is complete, so that no later start trusts half of it. */
static int unpack(const char *base, const char *final, const unsigned char *frame, size_t frameSize)
{
    const unsigned long long size = ZSTD_getFrameContentSize(frame, frameSize);
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) {
        fprintf(stderr, "Quorrel: the files it carries are damaged: download it again\n");
        return -1;
    }
    unsigned char *data = malloc(size);
    if (!data) {
        fail("cannot unpack into", base);
        return -1;
    }
    const size_t unpacked = ZSTD_decompress(data, size, frame, frameSize);
    if (ZSTD_isError(unpacked) || unpacked != size) {
        free(data);
        errno = EILSEQ;
        fprintf(stderr, "Quorrel: the files it carries are damaged (%s): download it again\n",
                ZSTD_isError(unpacked) ? ZSTD_getErrorName(unpacked) : "short");
        return -1;
    }
    char work[PATH_MAX];
    if (snprintf(work, sizeof work, "%s/" STALE_PREFIX "%ld-XXXXXX", base, (long)getpid()) >=
            (int)sizeof work ||
        !mkdtemp(work)) {
        free(data);
        fail("cannot unpack into", base);
        return -1;
    }
    const int written = writeEntries(work, data, unpacked);
    free(data);
    if (written != 0) {
        fail("cannot unpack into", work);
        removeTree(work);
        return -1;
    }
    if (rename(work, final) != 0) {
        const int error = errno;
        removeTree(work);
        /* Another start of the same file made it meanwhile. */
        if (error == EEXIST || error == ENOTEMPTY)
            return 0;
        errno = error;
        fail("cannot unpack into", final);
        return -1;
    }
    return 0;
}

/* The private folder below which the bundle lives: the user's cache, else
 * the user's runtime folder. */
static int privateBase(int choice, char *base, size_t length)
{
    const char *cache = getenv("XDG_CACHE_HOME");
    const char *home = getenv("HOME");
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    int n = -1;
    if (choice == 0 && cache && cache[0] == '/')
        n = snprintf(base, length, "%s/quorrel", cache);
    else if (choice == 0 && home && home[0] == '/')
        n = snprintf(base, length, "%s/.cache/quorrel", home);
    else if (choice == 1 && runtime && runtime[0] == '/')
        n = snprintf(base, length, "%s/quorrel", runtime);
    return n > 0 && (size_t)n < length ? 0 : -1;
}

int main(int argc, char *argv[])
{
    (void)argc;
    char self[PATH_MAX];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        fail("cannot find its own file", "/proc/self/exe");
        return 127;
    }
    self[selfLength] = '\0';
    const int fd = open(self, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        fail("cannot read its own file", self);
        return 127;
    }
    struct QuorrelBundleTrailer trailer;
    if ((size_t)st.st_size < sizeof trailer ||
        pread(fd, &trailer, sizeof trailer, st.st_size - (off_t)sizeof trailer) !=
            (ssize_t)sizeof trailer ||
        memcmp(trailer.magic, QUORREL_BUNDLE_MAGIC, sizeof trailer.magic) != 0 ||
        !isHash(trailer.bundleHash) || trailer.bundleOffset > (uint64_t)st.st_size ||
        trailer.bundleSize > (uint64_t)st.st_size - trailer.bundleOffset) {
        fprintf(stderr, "Quorrel: %s is incomplete or damaged: download it again\n", self);
        return 127;
    }
    char hash[QUORREL_BUNDLE_HASH_LENGTH + 1];
    memcpy(hash, trailer.bundleHash, QUORREL_BUNDLE_HASH_LENGTH);
    hash[QUORREL_BUNDLE_HASH_LENGTH] = '\0';

    char program[PATH_MAX];
    int ready = 0;
    for (int choice = 0; choice < 2 && !ready; ++choice) {
        char base[PATH_MAX];
        if (privateBase(choice, base, sizeof base) != 0 || makeFolders(base) != 0 ||
            !isTrustedFolder(base))
            continue;
        char folder[PATH_MAX];
        if (snprintf(folder, sizeof folder, "%s/%s", base, hash) >= (int)sizeof folder ||
            snprintf(program, sizeof program, "%s/" PROGRAM_IN_BUNDLE, folder) >=
                (int)sizeof program)
            continue;
        removeStaleFolders(base);
        if (access(program, X_OK) != 0) {
            void *file = mmap(NULL, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (file == MAP_FAILED) {
                fail("cannot read its own file", self);
                return 127;
            }
            const int unpacked =
                unpack(base, folder, (const unsigned char *)file + trailer.bundleOffset,
                       trailer.bundleSize);
            munmap(file, st.st_size);
            if (unpacked != 0)
                continue;
        }
        ready = isTrustedFolder(folder) && access(program, X_OK) == 0;
        if (ready)
            removeOtherVersions(base, hash);
    }
    close(fd);
    if (!ready) {
        fprintf(stderr, "Quorrel: found no private folder of the user's to run from "
                        "(HOME or XDG_RUNTIME_DIR)\n");
        return 127;
    }
    /* Plugins come from the unpacked folder (its qt.conf) and, for input
     * methods only, from the desktop: a plugin folder of the desktop's Qt
     * would offer its own platform plugin, built for another Qt. */
    char desktopPlugins[PATH_MAX];
    snprintf(desktopPlugins, sizeof desktopPlugins, "%.*s/desktop-plugins",
             (int)(strlen(program) - strlen("/" PROGRAM_IN_BUNDLE)), program);
    unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (setenv(QUORREL_PROGRAM_FILE_VARIABLE, self, 1) != 0 ||
        setenv("QT_PLUGIN_PATH", desktopPlugins, 1) != 0) {
        fail("cannot start", program);
        return 127;
    }
    execv(program, argv);
    fail("cannot start", program);
    return 127;
}
