// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows shows of the built programs: the version resource (Properties → Details), the
// icon (Explorer, the task bar, the title bar) and the viewer's manifest, read as Windows reads
// them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "version.h"

namespace tovix {
namespace {

// One row per built executable. Both tests loop over the table, so a new program needs only a new
// row to go through the same checks.
struct Program {
    const char* path;
    const wchar_t* description;
    // True demands the DPI and execution-level entries in the manifest; false demands that the
    // program has no manifest resource at all.
    bool manifest;
};

const Program kPrograms[] = {
    {TOVIX_VIEWER_EXE, L"Tovix", true},
    {TOVIX_TABLE_EXE, L"Tovix command-line table", false},
};

// The version as Windows wants it, four numbers: "1.03" is {1, 3, 0, 0}.
std::vector<WORD> VersionNumbers() {
    std::vector<WORD> numbers;
    std::istringstream parts(kVersion);
    for (std::string part; std::getline(parts, part, '.');) {
        // Each part is read as a decimal number, so the leading zero of "03" is lost. A part that
        // doesn't start with a number makes stoi throw.
        numbers.push_back(static_cast<WORD>(std::stoi(part)));
    }
    // Pads or cuts to exactly four, which lets the version test index 0 to 3 whatever the number
    // of dots.
    numbers.resize(4, 0);
    return numbers;
}

// Widens char by char without decoding any code page, so it is right only for ASCII text such as
// the version.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // Only the string table filed under 040904b0 is searched; a string stored under another
    // language or code page counts as missing.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    // The value points into info, so the text is copied up to its terminator and outlives the
    // buffer.
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(WindowsResources, BothProgramsCarryTheOneVersion) {
    const std::vector<WORD> numbers = VersionNumbers();
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.path);
        const std::wstring path = std::filesystem::path(program.path).wstring();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

        void* fixedData = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixedData, &length));
        // The length must be checked before the cast, as the fields below are read straight from
        // the block.
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedData);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // MAKELONG takes the low word first, hence the swapped order: 1.03 gives MAKELONG(3, 1),
        // which is 0x00010003, and the lower half is 0.
        EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(numbers[1], numbers[0])));
        EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(numbers[3], numbers[2])));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        const std::wstring dotted =
            std::to_wstring(numbers[0]) + L"." + std::to_wstring(numbers[1]) + L"." +
            std::to_wstring(numbers[2]) + L"." + std::to_wstring(numbers[3]);
        EXPECT_EQ(VersionString(info, L"FileVersion"), dotted);
        EXPECT_EQ(VersionString(info, L"ProductVersion"), Wide(kVersion));
        EXPECT_EQ(VersionString(info, L"ProductName"), L"Tovix");
        EXPECT_EQ(VersionString(info, L"FileDescription"), program.description);
        EXPECT_EQ(VersionString(info, L"OriginalFilename"),
                  std::filesystem::path(program.path).filename().wstring());
    }
}

// The resource's bytes, empty when the program has none of that name and type.
std::string Resource(HMODULE module, const wchar_t* name, const wchar_t* type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // The locked bytes belong to the loaded module, so they are copied and the result stays valid
    // after FreeLibrary.
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(module, found))
                 : std::string();
}

TEST(WindowsResources, BothProgramsCarryTheIconInEverySizeAndTheViewerItsManifest) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.path);
        const std::wstring path = std::filesystem::path(program.path).wstring();
        // Mapped as data only, so none of the program's code runs while its resources are read.
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);

        // The icon group Qt takes for the windows' icon, and each of its images as Windows
        // draws it.
        const std::string group = Resource(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));
        ASSERT_GE(group.size(), 6u) << "no icon IDI_ICON1";
        WORD count = 0;
        // Copied with memcpy because the string's bytes need not be aligned for a WORD.
        std::memcpy(&count, group.data() + 4, sizeof count);
        // A 6-byte header is followed by 14 bytes per image, so five images make 76 bytes. This
        // check keeps the loop's reads inside the group.
        ASSERT_EQ(group.size(), 6u + 14u * count);
        std::vector<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            const char* entry = group.data() + 6 + 14 * i;
            // The width is one unsigned byte: as a signed char 128 would turn negative, and 256
            // does not fit, so it is stored as 0.
            const int size = static_cast<unsigned char>(entry[0]);
            sizes.push_back(size == 0 ? 256 : size);
            WORD id = 0;
            // The entry's last two bytes give the id under which the image is stored as a resource
            // of its own.
            std::memcpy(&id, entry + 12, sizeof id);
            std::string image = Resource(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
            ASSERT_FALSE(image.empty()) << "no image " << id;
            HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()),
                                                  static_cast<DWORD>(image.size()), TRUE,
                                                  0x00030000, sizes.back(), sizes.back(), 0);
            EXPECT_NE(icon, nullptr) << "the " << sizes.back() << "-pixel image cannot be drawn";
            if (icon) DestroyIcon(icon);
        }
        // The order counts too: the group must list its images from smallest to largest, in the
        // sizes make_icons writes for the application icon.
        EXPECT_EQ(sizes, (std::vector<int>{32, 48, 64, 128, 256}));

        const std::string manifest = Resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        if (program.manifest) {
            // The closing tag in the searched text means PerMonitorV2 must be the whole value or
            // the last in a list.
            EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos) << manifest;
            EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""),
                      std::string::npos);
        } else {
            // Resource returns an empty string for a missing manifest, so one embedded by the
            // build's defaults would fail here.
            EXPECT_EQ(manifest, "");
        }
        FreeLibrary(module);
    }
}

}  // namespace
}  // namespace tovix
