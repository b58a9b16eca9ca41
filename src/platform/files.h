// The few file operations the ini layer needs, declared without any
// operating-system type so the core stays portable. POSIX implements them in
// posix/files.cpp.
#pragma once

#include <string>

namespace lorvex::files {

enum class ReadResult {
  kRead,    // the whole file is in `content`
  kAbsent,  // no such file (or a directory on the way is missing)
  kFailed,  // it is there but cannot be read
};

// Reads the whole file at `path` into `content` (cleared first).
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Replaces the file at `path` with `content` so that a reader sees either the
// old file or the new one, never a part. An existing file keeps its mode; a
// file or directory without any write permission bit is refused, even for a
// user the system would let through. Returns false, with nothing changed, on
// any failure.
bool ReplaceFileAtomically(const std::string& path, const std::string& content);

}  // namespace lorvex::files
