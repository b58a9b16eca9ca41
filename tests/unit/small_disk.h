// A small tmpfs of its own, for a full disk the tests can make: mounted on
// a fresh folder, unmounted at the end. Mounting needs root.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "form_fixture.h"

namespace lorvex::testing {

class SmallDisk {
 public:
  // `options` as for mount -o, e.g. "size=64k" or "size=1m,nr_inodes=4".
  explicit SmallDisk(const std::string& options) {
    EXPECT_EQ(::geteuid(), 0u) << "run the unit tests as root: this case mounts a small tmpfs";
    mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    EXPECT_TRUE(mounted_) << "mount -t tmpfs -o " << options << ": " << std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }

  // Fills the disk with `filler` until exactly `pages` pages are free.
  bool LeaveFree(const std::filesystem::path& filler, unsigned long pages) const {
    std::filesystem::remove(filler);
    struct statvfs disk {};
    if (::statvfs(folder_.path().c_str(), &disk) != 0 || disk.f_bavail < pages) return false;
    WriteFile(filler, std::string((disk.f_bavail - pages) * disk.f_frsize, 'f'));
    return ::statvfs(folder_.path().c_str(), &disk) == 0 && disk.f_bavail == pages;
  }

 private:
  TemporaryDirectory folder_;
  bool mounted_ = false;
};

}  // namespace lorvex::testing
