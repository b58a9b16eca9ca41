// What a save keeps besides the text: who may read and write the file (its
// access control list, its extended attributes), and the folder it is in,
// where no temporary file may stay. Real files, real attributes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"
#include "small_disk.h"

namespace lorvex::testing {
namespace {

namespace fs = std::filesystem;

using Attributes = std::map<std::string, std::string>;

// Every extended attribute of `path`, the access control list among them.
Attributes AttributesOf(const fs::path& path) {
  Attributes attributes;
  std::string names(65536, '\0');
  const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(length, 0) << path;
  for (ssize_t at = 0; at < length;) {
    const std::string name = names.c_str() + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    std::string value(65536, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    attributes[name] = value;
  }
  return attributes;
}

// Runs a tool of the acl or attr package on `path`.
void RunTool(const std::string& command, const fs::path& path) {
  const std::string line = command + " '" + path.string() + "'";
  ASSERT_EQ(std::system(line.c_str()), 0)
      << line << " failed: install the Debian packages acl and attr";
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A start's save: three writes, then the flush after the load event.
bool Save(const fs::path& file) {
  bool written = true;
  for (const auto& [key, value] : {std::pair{"IntervalTime", "100"}, std::pair{"ZoomRate", "8"},
                                   std::pair{"ViewSize", "16"}}) {
    written = api::WritePrivateProfileStringA("System", key, value, file.c_str()) != 0 && written;
  }
  return api::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr) != 0 && written;
}

const std::string kBefore = "; mine\n[System]\nZoomRate=4\n";
const std::string kAfter = "; mine\n[System]\nZoomRate=8\nIntervalTime=100\nViewSize=16\n";

// ---- Rights kept -------------------------------------------------------------

struct RightsCase {
  const char* name;
  const char* on_folder;  // a command run on the folder first, or nullptr
  std::vector<const char*> on_file;
};

const RightsCase kRightsCases[] = {
    // The list's mask (rw-) once became the group's bits: the group gained write access.
    {"AccessListAndAttributeKept",
     nullptr,
     {"setfacl -m u:nobody:rw,g::r", "setfattr -n user.note -v hello"}},
    {"BinaryAttributesKept",
     nullptr,
     {"setfattr -n user.a -v 0x00ff00", "setfattr -n user.b -v ''"}},
    // The new file must not take the folder's default list.
    {"NoListFromTheFoldersDefault", "setfacl -d -m u:nobody:rwx", {}},
};

class SaveKeepsRights : public ::testing::TestWithParam<RightsCase> {
 protected:
  TemporaryDirectory directory_;
};

TEST_P(SaveKeepsRights, ReplacedFileHasTheSameAttributesAndMode) {
  const RightsCase& c = GetParam();
  const fs::path file = directory_.path() / "Lorvex.ini";
  WriteFile(file, kBefore);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  if (c.on_folder != nullptr) RunTool(c.on_folder, directory_.path());
  for (const char* command : c.on_file) RunTool(command, file);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const Attributes attributes = AttributesOf(file);

  EXPECT_TRUE(Save(file));
  EXPECT_EQ(ReadFile(file), kAfter);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(AttributesOf(file), attributes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsRights, ::testing::ValuesIn(kRightsCases), CaseName());

// A file system with no room for a second copy of the attributes: the file
// would lose them, so it is not replaced at all.
TEST(SaveRights, AttributesThatCannotBeKeptLeaveTheFileAlone) {
  const SmallDisk disk("size=1m,nr_inodes=4");
  ASSERT_TRUE(disk.ok());
  const fs::path file = disk.path() / "Lorvex.ini";
  WriteFile(file, kBefore);
  RunTool("setfattr -n user.big -v " + std::string(900, 'a'), file);
  const Attributes attributes = AttributesOf(file);

  EXPECT_FALSE(Save(file));
  EXPECT_EQ(ReadFile(file), kBefore);
  EXPECT_EQ(AttributesOf(file), attributes);
  EXPECT_EQ(Listing(disk.path()), std::vector<std::string>{"Lorvex.ini"});
}

// ---- Folders that would keep a temporary file --------------------------------

// Sets or clears file attributes (as chattr does) on a file or folder.
bool SetFlags(const fs::path& path, int set, int clear) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = (flags | set) & ~clear;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

struct FixedCase {
  const char* name;
  bool on_folder;  // else on the file
  int flag;
};

const FixedCase kFixedCases[] = {
    // Linking works there, renaming and removing do not: two files stayed at every start.
    {"AppendOnlyFolder", true, FS_APPEND_FL},
    {"ImmutableFolder", true, FS_IMMUTABLE_FL},
    {"AppendOnlyFile", false, FS_APPEND_FL},
    {"ImmutableFile", false, FS_IMMUTABLE_FL},
};

class SaveInFixedPlace : public ::testing::TestWithParam<FixedCase> {
 protected:
  TemporaryDirectory directory_;
};

TEST_P(SaveInFixedPlace, LeavesTheFileAndNoTemporaryFile) {
  const FixedCase& c = GetParam();
  const fs::path folder = directory_.path() / "folder";
  const fs::path file = folder / "Lorvex.ini";
  fs::create_directory(folder);
  WriteFile(file, kBefore);
  const fs::path fixed = c.on_folder ? folder : file;
  ASSERT_TRUE(SetFlags(fixed, c.flag, 0))
      << "cannot set file attributes on " << fixed << " (run as root on ext4 or tmpfs)";
  const bool saved = Save(file);
  const bool saved_again = Save(file);
  const std::vector<std::string> listing = Listing(folder);
  ASSERT_TRUE(SetFlags(fixed, 0, c.flag));

  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved_again);
  EXPECT_EQ(ReadFile(file), kBefore);
  EXPECT_EQ(listing, std::vector<std::string>{"Lorvex.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveInFixedPlace, ::testing::ValuesIn(kFixedCases), CaseName());

}  // namespace
}  // namespace lorvex::testing
