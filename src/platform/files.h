// The few file operations the ini layer needs, declared without any
// operating-system type so the core stays portable. POSIX implements them in
// posix/files.cpp.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lorvex::files {

enum class ReadResult {
  kRead,        // the whole file is in `content`
  kAbsent,      // no such file (or a directory on the way is missing)
  kNotRegular,  // a FIFO, socket or device: never read, nor waited on
  kFailed,      // it is there but cannot be read (a directory, no permission,
                // a symbolic link to nothing)
};

// Reads the whole file at `path` into `content` (cleared first, its
// capacity kept), without
// ever blocking on what is not a regular file.
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Whether the file at `path` can be read, judged as ReadWholeFile would
// without reading it; a symbolic link to nothing counts as kFailed. `why`,
// when given, gets a short reason for kFailed and kNotRegular.
ReadResult ProbeFile(const std::string& path, std::string* why = nullptr);

// Replaces the file at `path` with `content` so that a reader sees either the
// old file or the new one, never a part. Only a file (and directory) that
// this process's effective user may write is replaced; one without any write
// permission bit is refused even for a user the system would let through. An
// existing file keeps its owner, group, mode, access control list and
// extended attributes, or is not replaced; a symbolic link stays a link and
// its target is replaced. No temporary file is left behind, and those a
// killed writer left are removed; where one could not be removed again (an
// append-only folder) none is made. Returns false,
// with nothing changed, on any failure, and a short reason in `why` when
// given. The new content is given as pieces, written one after the other.
bool ReplaceFileAtomically(const std::string& path, std::initializer_list<std::string_view> content,
                           std::string* why = nullptr);

enum class NewFile {
  kWritten,  // the file is there, complete, under `path`
  kTaken,    // every name is taken: nothing written
  kFailed,   // nothing written; `why` says what failed
};

// Writes a new file holding `content` in `folder`, under the first of the
// paths `path_for(1)` to `path_for(count)` (each in `folder`) that no file
// has. The content is written once, to a file without a name where the
// system makes one (nothing is left of it if the process dies) else to a
// hidden temporary one, and takes a name only when complete and on disk,
// never replacing a file. Hidden temporary files that writers now dead left
// in `folder` are removed first. `path` gets the path taken, or the one
// being tried when it failed.
NewFile WriteNewFile(const std::string& folder, std::string_view content,
                     const std::function<std::string(int)>& path_for, int count, std::string& path,
                     std::string& why);

// Whether ReplaceFileAtomically would replace the file at `path` (or create
// it), without touching it; a killed writer's temporary files beside it are
// removed all the same. `why`, when given, gets the reason it would not.
bool MayReplace(const std::string& path, std::string* why = nullptr);

}  // namespace lorvex::files
