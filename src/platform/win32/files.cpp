// File reading and atomic replacement on Windows, through the wide-character
// functions: a temporary file beside the target, written through to disk,
// given the old file's own access control list, owner and attributes, then
// renamed over it by one write-through MoveFileExW. So a crash or a full disk
// never leaves a half-written settings file behind. (ReplaceFileW would keep
// the rights by itself, but it is no single rename: Wine's moves the old file
// away first, and a process killed between leaves no settings file at all.)
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/win32/native_form.h"
#include "platform/win32/wide.h"

// clang-format off: after windows.h
#include <aclapi.h>
// clang-format on

namespace lorvex::files {
namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file a link or junction leads to, so that the link stays and its
// target is replaced; the path itself where the system cannot tell.
std::wstring FinalPath(const std::wstring& path) {
  FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        file.get(), final_path.data(), static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    if (length == 0) return path;
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length + 1);  // the size it needs, with the NUL
  }
}

// Whether this process may create a file in `directory`: only trying tells,
// since its access control list decides. The trial is deleted when closed.
bool TakesNewFiles(const std::wstring& directory) {
  const std::wstring trial =
      directory + L"\\.lorvex-write-test-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  FileHandle file(::CreateFileW(trial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.ok();
}

// The name a temporary file of `base` takes in `directory` while it is
// written: `.<base>.tmp<pid>.<n>`.
std::wstring TemporaryPrefix(const std::wstring& base) { return L"." + base + L".tmp"; }

std::wstring TemporaryName(const std::wstring& directory, const std::wstring& base, int attempt) {
  return directory + L"\\" + TemporaryPrefix(base) + std::to_wstring(::GetCurrentProcessId()) +
         L"." + std::to_wstring(attempt);
}

// The process id in a temporary file's name, or nothing when it is not one
// of ours.
std::optional<DWORD> WriterOf(const std::wstring& name, const std::wstring& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::wstring rest = name.substr(prefix.size());
  const std::wstring::size_type dot = rest.find(L'.');
  if (dot == 0 || dot == std::wstring::npos || dot > 9 || dot + 1 == rest.size()) {
    return std::nullopt;
  }
  for (std::wstring::size_type i = 0; i < rest.size(); ++i) {
    if (i != dot && (rest[i] < L'0' || rest[i] > L'9')) return std::nullopt;
  }
  return static_cast<DWORD>(std::stoul(rest.substr(0, dot)));
}

// Whether the process `id` still runs. This process has no temporary file
// of its own when it looks (each save makes and ends one), so one with its
// own id is a killed writer's whose id came round again.
bool IsRunning(DWORD id) {
  if (id == ::GetCurrentProcessId()) return false;
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

// A writer killed between making its temporary file and the replacement
// leaves the file behind; the next writer removes those whose process is
// gone, so they never pile up.
void RemoveStaleTemporaries(const std::wstring& directory, const std::wstring& prefix) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((directory + L"\\" + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::optional<DWORD> writer = WriterOf(found.cFileName, prefix);
    if (writer && !IsRunning(*writer)) ::DeleteFileW((directory + L"\\" + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

bool WriteAll(HANDLE file, std::initializer_list<std::string_view> content) {
  for (std::string_view piece : content) {
    while (!piece.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file, piece.data(), chunk, &written, nullptr) || written == 0) return false;
      piece.remove_prefix(written);
    }
  }
  return true;
}

// What a replacement works on, once the checks have passed.
struct Replacement {
  std::wstring target;  // the file itself, a link followed
  std::wstring directory;
  std::wstring base;
  bool exists = false;
  DWORD attributes = 0;  // of the old file
};

// Whether an existing file may be replaced: a regular file without the
// read-only attribute (which binds every user, as the profile functions
// respect it) that this process may open for writing.
bool MayWriteExisting(const std::wstring& target, DWORD attributes) {
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) !=
      0) {
    return false;
  }
  FileHandle file(::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.ok() && ::GetFileType(file.get()) == FILE_TYPE_DISK;
}

std::optional<Replacement> CheckedReplacement(const std::string& path) {
  if (path.empty()) return std::nullopt;
  Replacement r;
  r.target = FinalPath(win32::WidePath(path));
  const DWORD attributes = ::GetFileAttributesW(r.target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!MayWriteExisting(r.target, attributes)) return std::nullopt;
    r.exists = true;
    r.attributes = attributes;
  } else if (!IsAbsence(::GetLastError())) {
    return std::nullopt;
  }
  const std::wstring::size_type slash = r.target.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == r.target.size()) return std::nullopt;
  r.directory = r.target.substr(0, slash);
  r.base = r.target.substr(slash + 1);
  const DWORD folder = ::GetFileAttributesW(r.directory.c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::nullopt;
  }
  return r;
}

// Whether `dacl` holds entries of the file's own, not inherited from its
// folder (a new file in the same folder inherits the same ones by itself).
bool HasOwnEntries(PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
  if (dacl == nullptr || (control & SE_DACL_PROTECTED) != 0) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return true;
    if ((static_cast<const ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE) == 0) return true;
  }
  return false;
}

// Gives the temporary file the old file's owner and its own access control
// entries: a file whose rights cannot be kept is not replaced, so no start
// gives anyone a right they did not have, nor takes one away.
bool TakeOverRights(const std::wstring& target, HANDLE temporary) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR old = nullptr;
  if (::GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &old) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  bool kept = ::GetSecurityDescriptorControl(old, &control, &revision);
  PSID new_owner = nullptr;
  PSECURITY_DESCRIPTOR created = nullptr;
  if (kept && ::GetSecurityInfo(temporary, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &new_owner,
                                nullptr, nullptr, nullptr, &created) == ERROR_SUCCESS) {
    if (owner != nullptr && !::EqualSid(owner, new_owner)) {
      kept = ::SetSecurityInfo(temporary, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner,
                               nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    ::LocalFree(created);
  } else {
    kept = false;
  }
  if (kept && HasOwnEntries(dacl, control)) {
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    kept = ::SetSecurityInfo(temporary, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr) ==
           ERROR_SUCCESS;
  }
  ::LocalFree(old);
  return kept;
}

// The attributes a replaced file keeps (read-only is refused before).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Fills the open temporary file and gives it what the old file had.
bool FillTemporary(const Replacement& r, HANDLE file,
                   std::initializer_list<std::string_view> content) {
  if (!WriteAll(file, content)) return false;
  if (r.exists) {
    if (!TakeOverRights(r.target, file)) return false;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (r.attributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL;
    if ((r.attributes & kKeptAttributes) != 0) basic.FileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) return false;
  }
  return ::FlushFileBuffers(file) != 0;
}

// Writes `content` to a new temporary file beside the target, through to
// the disk; its name goes to `temporary`. On failure nothing is left.
bool WriteTemporary(const Replacement& r, std::initializer_list<std::string_view> content,
                    std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(r.directory, r.base, attempt);
    FileHandle file(::CreateFileW(
        temporary.c_str(), GENERIC_WRITE | WRITE_DAC | WRITE_OWNER | READ_CONTROL, 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.ok()) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    const bool written = FillTemporary(r, file.get(), content) && file.Close();
    if (!written) {
      file.Close();
      ::DeleteFileW(temporary.c_str());
    }
    return written;
  }
  return false;
}

}  // namespace

ReadResult ProbeFile(const std::string& path, std::string* why) {
  const std::wstring wide = win32::WidePath(path);
  FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = ::GetLastError();
  ReadResult result = ReadResult::kRead;
  std::string reason;
  if (!file.ok()) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (IsAbsence(error)) {
      result = ReadResult::kAbsent;
    } else {
      result = ReadResult::kFailed;
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      reason = folder ? "it is a folder" : win32::SystemMessage(error);
    }
  } else if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    result = ReadResult::kNotRegular;
    reason = "it is a device or a pipe";
  }
  if (why != nullptr) *why = reason;
  return result;
}

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  // A folder cannot be opened this way (no backup semantics): it fails.
  FileHandle file(::CreateFileW(win32::WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return IsAbsence(::GetLastError()) ? ReadResult::kAbsent : ReadResult::kFailed;
  // A device or a pipe is never read, nor waited on.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return ReadResult::kNotRegular;
  // Room for the few lines a save adds: the edits then never move a long
  // file's text to fresh memory.
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0) {
    content.reserve(static_cast<std::string::size_type>(size.QuadPart) + 4096);
  }
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return ReadResult::kFailed;
    if (got == 0) return ReadResult::kRead;
    content.append(chunk, got);
  }
}

namespace {

// Why `path` was not replaced, told right after the failed call: the
// read-only attribute by name, else the system's words for `error`.
bool Refused(const std::string& path, DWORD error, std::string* why) {
  if (why == nullptr) return false;
  const DWORD attributes = ::GetFileAttributesW(win32::WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    *why = "it is read-only";
  } else {
    *why = error != 0 ? win32::SystemMessage(error) : std::string("it may not be written");
  }
  return false;
}

}  // namespace

bool MayReplace(const std::string& path, std::string* why) {
  const std::optional<Replacement> r = CheckedReplacement(path);
  if (!r) return Refused(path, ::GetLastError(), why);
  RemoveStaleTemporaries(r->directory, TemporaryPrefix(r->base));
  if (r->exists || TakesNewFiles(r->directory)) return true;
  return Refused(path, ERROR_ACCESS_DENIED, why);
}

bool ReplaceFileAtomically(const std::string& path, std::initializer_list<std::string_view> content,
                           std::string* why) {
  const std::optional<Replacement> r = CheckedReplacement(path);
  if (!r) return Refused(path, ::GetLastError(), why);
  RemoveStaleTemporaries(r->directory, TemporaryPrefix(r->base));
  std::wstring temporary;
  ::SetLastError(0);
  if (!WriteTemporary(*r, content, temporary)) return Refused(path, ::GetLastError(), why);
  // One rename, written through: the old file or the whole new one.
  const bool replaced = ::MoveFileExW(temporary.c_str(), r->target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (replaced) return true;
  const DWORD error = ::GetLastError();
  ::DeleteFileW(temporary.c_str());
  return Refused(path, error, why);
}

// Windows has no file without a name: the new file is written under a
// hidden name of this process's own, which the next snapshot removes when
// the process died before the move.
NewFile WriteNewFile(const std::string& folder, std::string_view content,
                     const std::function<std::string(int)>& path_for, int count, std::string& path,
                     std::string& why) {
  path = count > 0 ? path_for(1) : folder;
  const std::wstring directory = win32::WidePath(folder);
  const std::wstring prefix = L".lorvex-new.";
  RemoveStaleTemporaries(directory, prefix);
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temporary = directory + L"\\" + prefix + std::to_wstring(::GetCurrentProcessId()) + L"." +
                std::to_wstring(attempt);
    created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  FileHandle file(created);
  if (!file.ok()) {
    why = win32::SystemMessage(::GetLastError());
    return NewFile::kFailed;
  }
  const bool written = WriteAll(file.get(), {content}) && ::FlushFileBuffers(file.get());
  const DWORD write_error = ::GetLastError();
  if (!file.Close() || !written) {
    why = win32::SystemMessage(written ? ::GetLastError() : write_error);
    ::DeleteFileW(temporary.c_str());
    return NewFile::kFailed;
  }
  NewFile result = NewFile::kTaken;
  for (int n = 1; n <= count; ++n) {
    path = path_for(n);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (::MoveFileExW(temporary.c_str(), win32::WidePath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return NewFile::kWritten;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      why = win32::SystemMessage(error);
      result = NewFile::kFailed;
      break;
    }
  }
  ::DeleteFileW(temporary.c_str());
  return result;
}

}  // namespace lorvex::files
