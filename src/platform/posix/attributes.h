// A file's extended attributes, its POSIX access control list among them
// (system.posix_acl_access), carried over to the file that replaces it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lorvex::files {

// Name and value of each extended attribute, in the order listed.
using ExtendedAttributes = std::vector<std::pair<std::string, std::string>>;

// The extended attributes of the file at `path` (a file system without them
// gives none); nothing when they cannot be read.
std::optional<ExtendedAttributes> ExtendedAttributesOf(const std::string& path);

// Makes the open file `fd` hold exactly `attributes`: those it has besides
// are removed, the others set. A security.* attribute the process may not
// set (a label only the security module gives) is no failure; any other is.
bool GiveExtendedAttributes(int fd, const ExtendedAttributes& attributes);

// Whether `fd` holds exactly `attributes`, security.* aside.
bool HasExtendedAttributes(int fd, const ExtendedAttributes& attributes);

}  // namespace lorvex::files
