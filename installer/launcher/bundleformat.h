#pragma once

/* The one-file installer: the launcher program, then the bundle (the
 * installer's own program with the libraries and plugins it needs, as one
 * zstd frame), then the installer's appended Qt resources, then this
 * trailer. All numbers little-endian. Shared by the launcher (C), the tool
 * that packs the bundle and the installer that reads its resources. */

#include <stdint.h>

#define QUORREL_BUNDLE_MAGIC "QRLBNDL1"
#define QUORREL_BUNDLE_HASH_LENGTH 64

struct QuorrelBundleTrailer {
    char magic[8];
    uint64_t bundleOffset;
    uint64_t bundleSize;
    uint64_t resourcesOffset;
    uint64_t resourcesSize;
    /* SHA-256 of the bundle frame in lower-case hex: the name of the folder
     * it is unpacked into. */
    char bundleHash[QUORREL_BUNDLE_HASH_LENGTH];
};

/* Inside the frame, entries one after another, each a header followed by
 * its path (no terminating zero) and its data: a file's bytes, a link's
 * target, nothing for a folder. The entry of type 'E' ends the list. */
struct QuorrelBundleEntry {
    char type; /* 'F' file, 'D' folder, 'L' symbolic link, 'E' end */
    char reserved[3];
    uint32_t mode;
    uint32_t pathLength;
    uint32_t reserved2;
    uint64_t dataLength;
};

/* The environment variable through which the launcher tells the installer
 * which file it was started as: its name decides the role, and the file is
 * what the install copies as the uninstaller. */
#define QUORREL_PROGRAM_FILE_VARIABLE "QUORREL_PROGRAM_FILE"
