// Build-time tool: packs the installed product into the installer's payload
// zip. Usage: makepayload <out.zip> <folder> <name>... [--stored <name>...]
// Every name is taken from <folder> under its path there; a folder goes in
// as its entry ("lib/") and everything in it. Names after --stored are kept
// uncompressed (pictures gain nothing from deflating).
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

bool addFile(zip_t *archive, const std::string &folder, const std::string &name, bool stored)
{
    const std::string path = folder + "/" + name;
    zip_source_t *source = zip_source_file(archive, path.c_str(), 0, -1);
    if (!source) {
        std::fprintf(stderr, "makepayload: cannot read %s\n", path.c_str());
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        std::fprintf(stderr, "makepayload: cannot add %s: %s\n", name.c_str(),
                     zip_strerror(archive));
        return false;
    }
    // Keep the executable bit, so the installed recorder can be started.
    struct stat info {
    };
    if (stat(path.c_str(), &info) == 0)
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(info.st_mode) << 16);
    return zip_set_file_compression(archive, index, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) == 0;
}

bool addEntry(zip_t *archive, const std::string &folder, const std::string &name, bool stored)
{
    struct stat info {
    };
    const std::string path = folder + "/" + name;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "makepayload: cannot read %s\n", path.c_str());
        return false;
    }
    if (!S_ISDIR(info.st_mode))
        return addFile(archive, folder, name, stored);
    if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        std::fprintf(stderr, "makepayload: cannot add %s/: %s\n", name.c_str(),
                     zip_strerror(archive));
        return false;
    }
    DIR *listing = opendir(path.c_str());
    if (!listing)
        return false;
    std::vector<std::string> children;
    while (const dirent *child = readdir(listing))
        if (std::string(child->d_name) != "." && std::string(child->d_name) != "..")
            children.push_back(child->d_name);
    closedir(listing);
    // In name order, so the same product makes the same archive.
    std::sort(children.begin(), children.end());
    for (const std::string &child : children)
        if (!addEntry(archive, folder, name + "/" + child, stored))
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: makepayload <out.zip> <folder> <file>... [--stored <file>...]\n");
        return 2;
    }
    int error = 0;
    zip_t *archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "makepayload: cannot create %s\n", argv[1]);
        return 1;
    }
    bool stored = false;
    bool ok = true;
    for (int i = 3; i < argc && ok; ++i) {
        const std::string name = argv[i];
        if (name == "--stored")
            stored = true;
        else
            ok = addEntry(archive, argv[2], name, stored);
    }
    if (!ok) {
        zip_discard(archive);
        return 1;
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "makepayload: cannot write %s: %s\n", argv[1], zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    return 0;
}
