// Extended attributes through the plain system calls: copying every one of
// them copies the access control list too, with no library needed.
#include "platform/posix/attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace lorvex::files {
namespace {

// Fills `text` through a call that gives a size, then the bytes, as the
// *xattr calls do; again while the size changes meanwhile. False (errno
// set) on any other failure.
bool ReadSized(const std::function<ssize_t(char*, std::size_t)>& call, std::string& text) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    text.resize(static_cast<std::size_t>(size));
    const ssize_t got = call(text.data(), text.size());
    if (got >= 0) {
      text.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

using Lister = std::function<ssize_t(char*, std::size_t)>;
using Getter = std::function<ssize_t(const char*, char*, std::size_t)>;

std::optional<ExtendedAttributes> Collect(const Lister& list, const Getter& get) {
  std::string names;
  if (!ReadSized(list, names)) {
    if (errno == ENOTSUP) return ExtendedAttributes{};
    return std::nullopt;
  }
  ExtendedAttributes attributes;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value;
    const auto read = [&](char* buffer, std::size_t size) {
      return get(name.c_str(), buffer, size);
    };
    if (!ReadSized(read, value)) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return std::nullopt;
    }
    attributes.emplace_back(name, std::move(value));
  }
  return attributes;
}

std::optional<ExtendedAttributes> Collect(int fd) {
  return Collect([fd](char* names, std::size_t size) { return flistxattr(fd, names, size); },
                 [fd](const char* name, char* value, std::size_t size) {
                   return fgetxattr(fd, name, value, size);
                 });
}

// Labels of a security module may be given by it alone.
bool IsOptional(const std::string& name) { return name.starts_with("security."); }

const std::string* ValueOf(const ExtendedAttributes& attributes, const std::string& name) {
  const auto found = std::find_if(attributes.begin(), attributes.end(),
                                  [&](const auto& attribute) { return attribute.first == name; });
  return found == attributes.end() ? nullptr : &found->second;
}

// Whether every attribute of `a`, security.* aside, is in `b` with its value.
bool Within(const ExtendedAttributes& a, const ExtendedAttributes& b) {
  return std::all_of(a.begin(), a.end(), [&](const auto& attribute) {
    const std::string* value = ValueOf(b, attribute.first);
    return IsOptional(attribute.first) || (value != nullptr && *value == attribute.second);
  });
}

}  // namespace

std::optional<ExtendedAttributes> ExtendedAttributesOf(const std::string& path) {
  return Collect(
      [&](char* names, std::size_t size) { return listxattr(path.c_str(), names, size); },
      [&](const char* name, char* value, std::size_t size) {
        return getxattr(path.c_str(), name, value, size);
      });
}

bool GiveExtendedAttributes(int fd, const ExtendedAttributes& attributes) {
  // A new file may have inherited a folder's default access control list.
  const std::optional<ExtendedAttributes> inherited = Collect(fd);
  if (!inherited) return false;
  for (const auto& [name, value] : *inherited) {
    if (ValueOf(attributes, name) != nullptr) continue;
    if (fremovexattr(fd, name.c_str()) != 0 && !IsOptional(name)) return false;
  }
  for (const auto& [name, value] : attributes) {
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && !IsOptional(name)) {
      return false;
    }
  }
  return true;
}

bool HasExtendedAttributes(int fd, const ExtendedAttributes& attributes) {
  const std::optional<ExtendedAttributes> now = Collect(fd);
  return now && Within(attributes, *now) && Within(*now, attributes);
}

}  // namespace lorvex::files
