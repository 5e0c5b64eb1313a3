// slowdisk BACKING MOUNTPOINT DELAY_MS: BACKING seen at MOUNTPOINT through
// FUSE, every read of a file's contents answered DELAY_MS late, as from a
// disk that spins up, a worn memory stick or a distant network share.
// Names, sizes and writes are not slowed. Runs until unmounted or ended by
// SIGTERM, which unmounts.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

struct slowdisk {
    const char *backing;
    long delay_ms;
};

// Works inside a FUSE handler, where the library has set the context; the pointer is the one
// main() gave to fuse_main().
static struct slowdisk *state(void)
{
    return fuse_get_context()->private_data;
}

// FUSE paths begin with a slash, so "/data" and "/a.txt" simply join to "/data/a.txt". The
// caller's buffer must hold PATH_MAX bytes.
static void backed(char *full, const char *path)
{
    snprintf(full, PATH_MAX, "%s%s", state()->backing, path);
}

// FUSE wants failures as a negative errno: a -1 with ENOENT becomes -2, while a byte count such as
// 4096 passes unchanged. Wrap the system call directly, before anything else can change errno.
static int result(int value)
{
    return value < 0 ? -errno : value;
}

static int sd_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    char full[PATH_MAX];
    backed(full, path);
    // lstat describes a symbolic link itself and does not follow it.
    return result(lstat(full, st));
}

static int sd_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    char full[PATH_MAX];
    backed(full, path);
    DIR *dir = opendir(full);
    if (!dir)
        return -errno;
    // The offset 0 given to fill tells FUSE that the whole listing comes in one call, which is why
    // the offset parameter can be ignored.
    for (struct dirent *entry; (entry = readdir(dir));)
        fill(buf, entry->d_name, NULL, 0, 0);
    closedir(dir);
    return 0;
}

static int sd_mkdir(const char *path, mode_t mode)
{
    char full[PATH_MAX];
    backed(full, path);
    return result(mkdir(full, mode));
}

static int sd_unlink(const char *path)
{
    char full[PATH_MAX];
    backed(full, path);
    return result(unlink(full));
}

static int sd_rmdir(const char *path)
{
    char full[PATH_MAX];
    backed(full, path);
    return result(rmdir(full));
}

static int sd_rename(const char *from, const char *to, unsigned int flags)
{
    // Plain rename() cannot keep what flags such as RENAME_NOREPLACE promise, so they are refused
    // and not dropped silently.
    if (flags)
        return -EINVAL;
    char fullFrom[PATH_MAX], fullTo[PATH_MAX];
    backed(fullFrom, from);
    backed(fullTo, to);
    return result(rename(fullFrom, fullTo));
}

static int sd_chmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    (void)fi;
    char full[PATH_MAX];
    backed(full, path);
    return result(chmod(full, mode));
}

static int sd_truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    // An open file is cut through its descriptor, which works even when its name is gone; without
    // one the path has to do.
    if (fi)
        return result(ftruncate((int)fi->fh, size));
    char full[PATH_MAX];
    backed(full, path);
    return result(truncate(full, size));
}

static int sd_utimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi)
{
    (void)fi;
    char full[PATH_MAX];
    backed(full, path);
    return result(utimensat(AT_FDCWD, full, times, AT_SYMLINK_NOFOLLOW));
}

static int sd_open(const char *path, struct fuse_file_info *fi)
{
    char full[PATH_MAX];
    backed(full, path);
    const int fd = open(full, fi->flags);
    if (fd < 0)
        return -errno;
    // From here the descriptor belongs to this open file: reads, writes and syncs use it, and
    // sd_release() closes it.
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sd_create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    char full[PATH_MAX];
    backed(full, path);
    const int fd = open(full, fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int sd_read(const char *path, char *buf, size_t size, off_t offset,
                   struct fuse_file_info *fi)
{
    (void)path;
    const long delay = state()->delay_ms;
    // nanosleep refuses 1000000000 nanoseconds or more, hence the split: 1500 ms become 1 s and
    // 500000000 ns.
    const struct timespec wait = {delay / 1000, (delay % 1000) * 1000000L};
    nanosleep(&wait, NULL);
    // pread takes its own offset, so no file position is kept between calls. A short count at the
    // file's end, or 0 behind it, is passed on.
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int sd_write(const char *path, const char *buf, size_t size, off_t offset,
                    struct fuse_file_info *fi)
{
    (void)path;
    return result((int)pwrite((int)fi->fh, buf, size, offset));
}

static int sd_statfs(const char *path, struct statvfs *st)
{
    char full[PATH_MAX];
    backed(full, path);
    return result(statvfs(full, st));
}

static int sd_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    // FUSE calls this once for each successful open, after the last use of the file, so the
    // descriptor is closed exactly once.
    close((int)fi->fh);
    return 0;
}

static int sd_fsync(const char *path, int dataOnly, struct fuse_file_info *fi)
{
    (void)path;
    return result(dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

// Operations without an entry, such as symlink and link, are answered with ENOSYS by the library.
static const struct fuse_operations operations = {
    .getattr = sd_getattr,
    .mkdir = sd_mkdir,
    .unlink = sd_unlink,
    .rmdir = sd_rmdir,
    .rename = sd_rename,
    .chmod = sd_chmod,
    .truncate = sd_truncate,
    .open = sd_open,
    .read = sd_read,
    .write = sd_write,
    .statfs = sd_statfs,
    .release = sd_release,
    .fsync = sd_fsync,
    .readdir = sd_readdir,
    .create = sd_create,
    .utimens = sd_utimens,
};

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: slowdisk BACKING MOUNTPOINT DELAY_MS\n");
        return 2;
    }
    // realpath makes the folder absolute, so a change of working directory does no harm, and gives
    // NULL when it does not exist. The struct can live on the stack because fuse_main() returns
    // only after serving has ended.
    struct slowdisk disk = {realpath(argv[1], NULL), atol(argv[3])};
    if (!disk.backing) {
        perror(argv[1]);
        return 2;
    }
    // One thread: reads wait in turn, as on one slow device.
    char *arguments[] = {argv[0], "-f", "-s", "-o", "auto_unmount", argv[2], NULL};
    // The closing NULL is not counted in the 6. "-f" keeps the process in the foreground, where
    // its starter can signal it and wait for it.
    return fuse_main(6, arguments, &operations, &disk);
}
