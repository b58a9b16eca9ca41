// Reads the resources of a Windows executable the way Windows does, and
// writes what it finds to a report file, so a test can check that the built
// lorvex.exe carries its manifest, version information and icon:
//   resource_probe.exe <executable> <report file>
// The report has "key=value" lines, then a line "manifest:" and the text of
// the RT_MANIFEST resource of id 1 (when there is one) to the end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

FILE* report = nullptr;

void Note(const std::string& key, const std::string& value) {
  std::fprintf(report, "%s=%s\n", key.c_str(), value.c_str());
}

std::string Quad(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
  std::string text =
      IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
  reinterpret_cast<std::vector<std::string>*>(names)->push_back(text);
  return TRUE;
}

// The names of the resources of a type, ids as numbers: "1", "1,2".
std::string Names(HMODULE module, LPCSTR type) {
  std::vector<std::string> names;
  EnumResourceNamesA(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  return list;
}

const BYTE* Resource(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(module, name, type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// One "icon=" line per entry of the group: the entry's size and depth as the
// group states them, then those of the image it points to (its header).
void NoteIconGroup(HMODULE module, LPCSTR name) {
  DWORD size = 0;
  const BYTE* group = Resource(module, name, RT_GROUP_ICON, &size);
  if (group == nullptr || size < 6) return;
  const WORD count = *reinterpret_cast<const WORD*>(group + 4);
  for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupIconEntry) <= size; ++i) {
    GroupIconEntry entry;
    CopyMemory(&entry, group + 6 + i * sizeof(GroupIconEntry), sizeof entry);
    std::string line = std::to_string(entry.width ? entry.width : 256) + "x" +
                       std::to_string(entry.height ? entry.height : 256) + " " +
                       std::to_string(entry.bit_count) + "bpp, image ";
    DWORD image_size = 0;
    const BYTE* image = Resource(module, MAKEINTRESOURCEA(entry.id), RT_ICON, &image_size);
    if (image != nullptr && image_size >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER header;
      CopyMemory(&header, image, sizeof header);
      // An icon image's height counts its colour bitmap and its mask.
      line += std::to_string(header.biWidth) + "x" + std::to_string(header.biHeight / 2) + " " +
              std::to_string(header.biBitCount) + "bpp";
    } else {
      line += "missing";
    }
    Note("icon", line);
  }
}

void NoteVersion(const char* path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  std::vector<BYTE> data(size);
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, data.data())) return;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    Note("FixedFileVersion", Quad(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    Note("FixedProductVersion", Quad(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  }
  // The strings of the first language the file declares.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    return;
  }
  const WORD* translation = static_cast<const WORD*>(value);
  char block[64];
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0],
                translation[1]);
  for (const char* key : {"ProductName", "FileVersion", "ProductVersion"}) {
    if (VerQueryValueA(data.data(), (std::string(block) + key).c_str(), &value, &length)) {
      Note(key, static_cast<const char*>(value));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  report = std::fopen(argv[2], "wb");
  if (report == nullptr) return 2;
  // As data: nothing of the executable runs, only its resources are mapped.
  HMODULE module =
      LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    Note("error", "cannot load " + std::string(argv[1]) + ": " + std::to_string(GetLastError()));
    return 1;
  }
  Note("manifests", Names(module, RT_MANIFEST));
  const std::string groups = Names(module, RT_GROUP_ICON);
  Note("icon-groups", groups);
  // The first group, when it has a number (as the build's has).
  const int first_group = std::atoi(groups.c_str());
  if (first_group > 0) NoteIconGroup(module, MAKEINTRESOURCEA(first_group));
  NoteVersion(argv[1]);
  std::fprintf(report, "manifest:\n");
  DWORD size = 0;
  const BYTE* manifest = Resource(module, MAKEINTRESOURCEA(1), RT_MANIFEST, &size);
  if (manifest != nullptr) std::fwrite(manifest, 1, size, report);
  std::fclose(report);
  FreeLibrary(module);
  return 0;
}
