// A small file system of the tests' own: a tmpfs of a given size (made
// read-only once its files are written, when asked) mounted on a fresh temporary folder, unmounted and removed
// at the end. Mounting needs root (CI runs as root); where the system
// refuses, mounted() is false and why() says why, for the test to skip.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quorvel::testing {

class SmallDisk {
public:
    explicit SmallDisk(long size_kb) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-disk-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            why_ = "mkdtemp: " + std::string(std::strerror(errno));
            return;
        }
        dir_ = tmpl;
        const std::string options = "size=" + std::to_string(size_kb) + "k,mode=0777";
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = "cannot mount a " + std::to_string(size_kb) + " KB tmpfs: " + std::strerror(errno) +
                   " (needs root)";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Remounts it read-only, with what was written in it so far.
    bool make_read_only() {
        return mounted_ && ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::filesystem::path path(const std::string& name = "") const { return name.empty() ? dir_ : dir_ / name; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace quorvel::testing
