// The few file operations the ini layer needs, declared without any
// operating-system type so the core stays portable. POSIX implements them in
// posix/files.cpp.
#pragma once

#include <string>

namespace lorvex::files {

enum class ReadResult {
  kRead,        // the whole file is in `content`
  kAbsent,      // no such file (or a directory on the way is missing)
  kNotRegular,  // a FIFO, socket or device: never read, nor waited on
  kFailed,      // it is there but cannot be read (a directory, no permission)
};

// Reads the whole file at `path` into `content` (cleared first), without
// ever blocking on what is not a regular file.
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Replaces the file at `path` with `content` so that a reader sees either the
// old file or the new one, never a part. Only a file (and directory) that
// this process's effective user may write is replaced; one without any write
// permission bit is refused even for a user the system would let through. An
// existing file keeps its owner, group and mode, or is not replaced; a
// symbolic link stays a link and its target is replaced. No temporary file
// is left behind, and those a killed writer left are removed. Returns false,
// with nothing changed, on any failure.
bool ReplaceFileAtomically(const std::string& path, const std::string& content);

}  // namespace lorvex::files
