// What dialwise.exe carries, read back through Windows' own resource calls (under
// Wine): the icon group of eight images at the sizes and colour depths the program's
// icon comes in, the manifest, and a GUI-subsystem executable that needs no DLL beyond
// Windows' own (libgcc, libstdc++ and FreeType are inside it).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace dialwise {
namespace {

// The icon group as it is stored: a directory of entries, each naming an icon resource.
#pragma pack(push, 2)
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits;
  DWORD bytes;
  WORD id;
};
struct GroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExA(DIALWISE_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << DIALWISE_EXE << ": error " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  std::string resource(LPCSTR type, int id) {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const void* bytes = LockResource(loaded);
    return std::string(static_cast<const char*>(bytes), SizeofResource(module_, found));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, TheIconGroupHoldsEightImagesAtTheirSizesAndDepths) {
  const std::string group = resource(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, 1);
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);  // icons, not cursors
  ASSERT_EQ(header.count, 8);
  ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupEntry));
  std::vector<std::pair<int, int>> images;  // size, bits per pixel
  for (int i = 0; i < header.count; ++i) {
    GroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    const int size = entry.width == 0 ? 256 : entry.width;
    EXPECT_EQ(entry.height == 0 ? 256 : entry.height, size);
    images.emplace_back(size, entry.bits);
    // Each image is there, as large as the group says.
    EXPECT_EQ(resource(MAKEINTRESOURCEA(3) /* RT_ICON */, entry.id).size(), entry.bytes) << size;
  }
  const std::vector<std::pair<int, int>> expected = {{256, 32}, {128, 32}, {64, 32}, {48, 32},
                                                     {32, 32},  {16, 32},  {32, 8},  {16, 8}};
  EXPECT_EQ(images, expected);
  // Windows makes an icon of each size it asks for from the group.
  HMODULE as_image = LoadLibraryExA(DIALWISE_EXE, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(as_image, nullptr);
  for (int size : {16, 32, 48, 256}) {
    HICON loaded = static_cast<HICON>(
        LoadImageA(as_image, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_NE(loaded, nullptr) << size;
    if (loaded != nullptr) DestroyIcon(loaded);
  }
  FreeLibrary(as_image);
}

TEST_F(ProgramResources, TheManifestNamesTheProgramAndTheCommonControls) {
  const std::string manifest = resource(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, 1);
  for (const char* part : {"name=\"dialwise.example.Dialwise2\"", "version=\"1.0.0.0\"",
                           "processorArchitecture=\"*\"", "<description>Dialwise2</description>",
                           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part << " not in\n" << manifest;
  }
}

// The PE headers of the file on disk: its subsystem and the DLLs it imports.
TEST(ProgramExecutable, AGuiProgramThatNeedsOnlyWindowsOwnLibraries) {
  const std::string file = testing::read_file(DIALWISE_EXE);
  ASSERT_GT(file.size(), 4096u);
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, file.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);  // no console window

  // Relative addresses to file offsets through the section table.
  const size_t sections_at = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                             nt.FileHeader.SizeOfOptionalHeader;
  auto offset_of = [&](DWORD rva) -> size_t {
    for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      std::memcpy(&section, file.data() + sections_at + i * sizeof section, sizeof section);
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
        return rva - section.VirtualAddress + section.PointerToRawData;
      }
    }
    return 0;
  };
  const DWORD imports_rva =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  size_t at = offset_of(imports_rva);
  ASSERT_NE(at, 0u);
  std::set<std::string> dlls;
  for (;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR import;
    std::memcpy(&import, file.data() + at, sizeof import);
    if (import.Name == 0) break;
    std::string name(file.data() + offset_of(import.Name));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    dlls.insert(name);
  }
  const std::set<std::string> windows_own = {"advapi32.dll", "gdi32.dll",  "kernel32.dll",
                                             "msvcrt.dll",   "user32.dll", "winmm.dll",
                                             "ws2_32.dll"};
  for (const std::string& dll : dlls) EXPECT_EQ(windows_own.count(dll), 1u) << dll;
  EXPECT_EQ(dlls.count("version.dll"), 0u);  // loaded at start, so its absence can be told
}

}  // namespace
}  // namespace dialwise
