// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-only code paths: the file age from the last-write time, the read that lets the game
// write its save, the ANSI code page, the registry, the program's own folder, and paths that the
// ANSI code page cannot hold.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "app/regini.h"
#include "app/savewatch.h"
#include "save/fileage.h"
#include "save/filestate.h"
#include "save/loadsavefile.h"
#include "save/nativepath.h"
#include "save/nametable.h"
#include "save/readhandle.h"
#include "save/savetext.h"
#include "support/files.h"
#include "support/savebuilder.h"
#include "support/tempdir.h"
#include "support/throwmsg.h"
#include "tovix-table/platform.h"
#include "view/textcodec.h"

namespace tovix {
namespace {

using testing::TempDir;

// A folder name that no Western code page holds ("Сохранения", saves in Russian), as the core keeps
// it (UTF-8) and as the system does.
const std::string kCyrillicFolder =
    "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F";
const std::wstring kCyrillicFolderWide =
    L"\u0421\u043e\u0445\u0440\u0430\u043d\u0435\u043d\u0438\u044f";

// Sets a file's last-write time to a local calendar time, converted with the offset in force now
// (the inverse of what the file age does).
void SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                       WORD minute, WORD second) {
    SYSTEMTIME local{};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    FILETIME localTime, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
}

TEST(WindowsFileAge, IsTheLocalLastWriteTimeAsDosDateAndTime) {
    TempDir dir;
    const std::string file = dir.Write("a.eug", "x");
    struct Case {
        WORD year, month, day, hour, minute, second;
        std::int32_t age;
    };
    const Case cases[] = {
        {2021, 1, 15, 10, 30, 41, save::PackDosDateTime(2021, 1, 15, 10, 30, 40)},
        {2021, 7, 4, 23, 59, 58, save::PackDosDateTime(2021, 7, 4, 23, 59, 58)},
        {1980, 1, 1, 0, 0, 0, (1 << 21) | (1 << 16)},
        {2107, 12, 31, 23, 59, 59, save::PackDosDateTime(2107, 12, 31, 23, 59, 58)},
        {1979, 12, 31, 23, 59, 59, -1},
        {2108, 1, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day << " "
                                          << c.hour << ":" << c.minute << ":" << c.second);
        SetLocalWriteTime(file, c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(save::FileAge(file), c.age);
    }
    // Both separators name the same file; a directory, a missing path and a missing drive
    // folder name none.
    SetLocalWriteTime(file, 2021, 1, 15, 10, 30, 41);
    std::string forward = file;
    for (char& ch : forward) ch = ch == '\\' ? '/' : ch;
    EXPECT_EQ(save::FileAge(forward), save::FileAge(file));
    EXPECT_EQ(save::FileAge(dir.Path().string()), -1);
    EXPECT_EQ(save::FileAge(dir.Path().string() + "\\"), -1);
    EXPECT_EQ(save::FileAge((dir.Path() / "missing.eug").string()), -1);
    EXPECT_EQ(save::FileAge((dir.Path() / "no-folder" / "a.eug").string()), -1);
}

// A save and a name table whose last-write times the file age cannot hold are there all the same:
// the save loads with its own time in its state, and the name table is found and read.
TEST(WindowsFileAge, AFileOfATimeTheAgeCannotHoldIsThereAllTheSame) {
    TempDir dir;
    const std::string file = dir.Write("a.eug", testing::SaveWith({{.tag = "AAA"}}));
    const std::string table =
        dir.Write("config\\text.csv", "MIN;Ming;x\r\nAAA;Alpha;x\r\nREB;R;x\r\n");
    const WORD years[] = {1970, 1979, 2108, 2200};
    for (const WORD year : years) {
        SCOPED_TRACE(year);
        SetLocalWriteTime(file, year, year == 1979 ? 12 : 1, year == 1979 ? 31 : 1, 12, 0, 0);
        SetLocalWriteTime(table, year, 6, 1, 12, 0, 0);
        EXPECT_EQ(save::FileAge(file), -1);
        save::SaveText text;
        save::LoadBuffers buffers;
        std::int32_t age = 0;
        save::FileState state;
        ASSERT_TRUE(save::LoadSaveFile(file, text, buffers, nullptr, &age, &state));
        EXPECT_EQ(age, -1);
        EXPECT_EQ(state, save::LookAtFile(file));
        EXPECT_EQ(save::LocalTimeText(state.written).substr(0, 4), std::to_string(year));
        EXPECT_EQ(save::FindNameTable(dir.Path().string() + "\\", ""), table);
        save::CountryNames names;
        save::LoadCountryNames(table, names);
        EXPECT_EQ(std::string_view(names.Lookup("AAA")), "Alpha");
    }
}

// The folder of this test program, where the build puts tovix_holdopen.exe.
std::string OwnFolder() {
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, n);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// Another program that holds a file open for writing, as the game does while it saves.
class Writer {
public:
    Writer(const std::string& file, std::string signal) : signal_(std::move(signal)) {
        std::string command =
            "\"" + OwnFolder() + "tovix_holdopen.exe\" \"" + file + "\" \"" + signal_ + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_);
        if (!started_) return;
        CloseHandle(process_.hThread);
        // It creates the signal file once the file is open.
        for (int i = 0; i < 3000 && GetFileAttributesA(signal_.c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i) {
            if (WaitForSingleObject(process_.hProcess, 10) == WAIT_OBJECT_0) break;
        }
    }
    ~Writer() { Release(); }

    bool Holding() const {
        return started_ && GetFileAttributesA(signal_.c_str()) != INVALID_FILE_ATTRIBUTES &&
               WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
    }
    // Tells it to close the file and waits until it has ended.
    void Release() {
        if (!started_) return;
        DeleteFileA(signal_.c_str());
        WaitForSingleObject(process_.hProcess, 60000);
        CloseHandle(process_.hProcess);
        started_ = false;
    }

private:
    std::string signal_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(WindowsSharedRead, AnotherProgramHoldingTheSaveOpenForWritingDoesNotStopTheLoad) {
    TempDir dir;
    const std::string file = dir.Write("game.eug", "header = {\r\n}\r\n");
    save::SaveText text;
    save::LoadBuffers buffers;

    Writer writer(file, (dir.Path() / "holding").string());
    ASSERT_TRUE(writer.Holding()) << "the writer did not start";
    EXPECT_TRUE(save::LoadSaveFile(file, text, buffers));
    EXPECT_EQ(text.Remaining(), "header = {\r\n}\r\n");
}

// While Tovix holds the save open to read it, the game opens it for writing as the C library's
// fopen(name, "wb") does and writes it (the read tells that the file changed under it), or
// deletes it.
TEST(WindowsSharedRead, TheGameMayWriteOrDeleteTheSaveWhileItIsReadAndTheReadTellsIt) {
    TempDir dir;
    const std::string file = dir.Write("game.eug", "header = {\r\n}\r\n");
    {
        save::ReadHandle read(file);
        HANDLE game = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(game, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(game, "header = {\r\n", 12, &written, nullptr));
        CloseHandle(game);
        EXPECT_FALSE(read.Unchanged());
    }
    {
        save::ReadHandle read(file);
        EXPECT_TRUE(read.Unchanged());
        EXPECT_TRUE(DeleteFileA(file.c_str())) << "error " << GetLastError();
    }
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // Once the read has let go, a file of the same name can be written again.
    FILE* again = std::fopen(file.c_str(), "wb");
    EXPECT_NE(again, nullptr);
    if (again) std::fclose(again);
}

// The game saves in a loop, as fopen(name, "wb") and fwrite do, while Tovix loads the save in a
// loop: no save of the game fails, and every load gives one version whole or none.
TEST(WindowsSharedRead, AGameSavingInALoopIsNeverShutOutAndNeverReadAsAMix) {
    TempDir dir;
    // Two versions of the same length, each line telling which one it is.
    const auto version = [](char which) {
        std::string text = "header = {\r\n}\r\n";
        const std::string line = std::string("x = ") + std::string(60, which) + "\r\n";
        while (text.size() < (std::size_t{8} << 20)) text += line;
        return text;
    };
    const std::string a = version('a');
    const std::string b = version('b');
    const std::string file = dir.Write("game.eug", a);

    std::atomic<bool> done{false};
    int writeFailures = 0;
    int writes = 0;
    std::thread game([&] {
        for (int i = 0; i < 60; ++i) {
            const std::string& text = i % 2 == 0 ? b : a;
            FILE* out = std::fopen(file.c_str(), "wb");
            if (!out) {
                ++writeFailures;
                continue;
            }
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) ++writeFailures;
            if (std::fclose(out) != 0) ++writeFailures;
            ++writes;
            Sleep(20);
        }
        done = true;
    });
    int loads = 0, whole = 0, mixes = 0, refused = 0;
    save::SaveText text;
    save::LoadBuffers buffers;
    while (!done) {
        ++loads;
        try {
            if (!save::LoadSaveFile(file, text, buffers)) continue;  // caught empty: no save
        } catch (const std::exception&) {
            ++refused;  // still being written after every try: the next refresh reads it
            continue;
        }
        const std::string got(text.Remaining());
        if (got == a || got == b) {
            ++whole;
        } else {
            ++mixes;
        }
    }
    game.join();
    std::printf("game: %d saves, %d failed; Tovix: %d loads, %d whole, %d gave up, %d mixed\n",
                writes, writeFailures, loads, whole, refused, mixes);
    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(mixes, 0);
    // The game done, the last save loads whole.
    ASSERT_TRUE(save::LoadSaveFile(file, text, buffers));
    EXPECT_TRUE(text.Remaining() == a);
}

TEST(WindowsSharedRead, OtherReadersAreWelcome) {
    TempDir dir;
    const std::string file = dir.Write("game.eug", "header = {\r\n");
    HANDLE reader = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    save::SaveText text;
    save::LoadBuffers buffers;
    EXPECT_TRUE(save::LoadSaveFile(file, text, buffers));
    CloseHandle(reader);
    EXPECT_EQ(text.Remaining(), "header = {\r\n");
}

// The watch on the save holds nothing open between its looks: the player may rename and delete
// the save's folder and the folders above it while Tovix follows the save.
TEST(WindowsSaveWatch, HoldsNothingThatStopsRenamingOrDeletingTheSavesFolders) {
    int argc = 1;
    char name[] = "windows_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    TempDir dir;
    const std::string save = dir.Write("games/saves/game.eug", "header = {\r\n}\r\n");
    app::SaveWatch watch;
    app::SaveWatch::Timing timing;
    timing.lookEvery = std::chrono::milliseconds(1);
    watch.SetTiming(timing);
    watch.Watch(save);
    const auto letItLook = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            Sleep(2);
        }
    };
    letItLook();
    const std::string games = (dir.Path() / "games").string();
    const std::string saves = (dir.Path() / "games" / "saves").string();
    EXPECT_TRUE(MoveFileA(saves.c_str(), (saves + "-old").c_str())) << "error " << GetLastError();
    letItLook();
    EXPECT_TRUE(MoveFileA((saves + "-old").c_str(), saves.c_str())) << "error " << GetLastError();
    letItLook();
    EXPECT_TRUE(MoveFileA(games.c_str(), (games + "-old").c_str())) << "error " << GetLastError();
    letItLook();
    EXPECT_TRUE(MoveFileA((games + "-old").c_str(), games.c_str())) << "error " << GetLastError();
    letItLook();
    EXPECT_TRUE(DeleteFileA(save.c_str())) << "error " << GetLastError();
    EXPECT_TRUE(RemoveDirectoryA(saves.c_str())) << "error " << GetLastError();
    letItLook();
    EXPECT_TRUE(RemoveDirectoryA(games.c_str())) << "error " << GetLastError();
    watch.Stop();
}

TEST(WindowsCodePage, NamesDecodeAndEncodeThroughTheAnsiCodePage) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    std::wstring wide(bytes.size() * 2, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      wide.data(), static_cast<int>(wide.size()));
    ASSERT_GT(n, 0);
    wide.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(view::DecodeSystemText(bytes), QString::fromStdWString(wide));

    if (GetACP() == 1252) {
        // Western Europe's code page, the one the game's own tables are written in.
        EXPECT_EQ(view::DecodeSystemText("\xD6sterreich \x80 \x9C"),
                  QString::fromUtf8("\xC3\x96sterreich \xE2\x82\xAC \xC5\x93"));
        EXPECT_EQ(view::EncodeSystemText(QString::fromUtf8("\xC3\x96sterreich \xE2\x82\xAC")),
                  "\xD6sterreich \x80");
    }
    // What the code page cannot hold becomes "?".
    EXPECT_EQ(view::EncodeSystemText(QString::fromUtf8("\xE4\xB8\xAD")).size(), 1u);
}

// A registry section of its own, removed afterwards.
class WindowsRegistry : public ::testing::Test {
protected:
    WindowsRegistry()
        : section("TOVIX-TEST-" + std::to_string(GetCurrentProcessId())), key(section) {}
    ~WindowsRegistry() override { RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()); }

    // The type and bytes of a value as the registry holds them.
    bool Query(const char* name, DWORD& type, std::string& data) const {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
            return false;
        }
        DWORD size = 0;
        bool ok = RegQueryValueExA(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        data.assign(size, '\0');
        ok = ok && RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                    &size) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    }
    void Set(const char* name, DWORD type, const std::string& data) const {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
        RegCloseKey(h);
    }

    std::string section;
    std::string key;
    app::RegIni regIni;
};

TEST_F(WindowsRegistry, TheStoredPathIsAStringValueUnderTheUsersKey) {
    EXPECT_EQ(regIni.ReadString(section, "LoadPath", "none"), "none");
    // A path as the core keeps it (UTF-8), with letters the ANSI code page lacks.
    const std::string path = "C:\\Games\\EU\\" + kCyrillicFolder + "\\\xC3\x84gypten.eug";
    const std::wstring wide = L"C:\\Games\\EU\\" + kCyrillicFolderWide + L"\\\u00C4gypten.eug";
    regIni.WriteString(section, "LoadPath", path);
    HKEY h;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, std::wstring(key.begin(), key.end()).c_str(), 0,
                            KEY_READ, &h),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::wstring data(wide.size() + 8, L'\0');
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    const LONG queried = RegQueryValueExW(h, L"LoadPath", nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(h);
    ASSERT_EQ(queried, ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    data.resize(size / sizeof(wchar_t));
    EXPECT_EQ(data, wide + L'\0') << "the path's characters and one NUL";
    EXPECT_EQ(regIni.ReadString(section, "LoadPath", ""), path);
}

TEST_F(WindowsRegistry, ValuesWrittenByOthersAreReadByTheirType) {
    Set("Expand", REG_EXPAND_SZ, std::string("%USERPROFILE%\\a.eug") + '\0');
    EXPECT_EQ(regIni.ReadString(section, "Expand", ""), "%USERPROFILE%\\a.eug") << "not expanded";
    Set("Cut", REG_SZ, std::string("C:\\a.eug\0junk", 13) + '\0');
    EXPECT_EQ(regIni.ReadString(section, "Cut", ""), "C:\\a.eug") << "ends at the first NUL";
    Set("Empty", REG_SZ, "");
    EXPECT_EQ(regIni.ReadString(section, "Empty", "default"), "");
    Set("Number", REG_DWORD, std::string(4, '\1'));
    EXPECT_THROW_MSG(regIni.ReadString(section, "Number", ""), "Invalid data type for 'Number'");
}

TEST(WindowsProgramFolder, IsTheFolderOfTheRunningProgramWithItsSeparator) {
    const std::string dir = command::ExecutableDir(nullptr);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_EQ(dir, OwnFolder());
    EXPECT_NE(save::FileAge(dir + "windows_test.exe"), -1);
}

// A game folder with its name table and a save two levels below, in a folder outside the code page.
struct GameInCyrillicFolder {
    TempDir dir;
    std::string table = dir.Write(kCyrillicFolder + "\\config\\text.csv",
                                  "MIN;Ming;x\r\nALH;Alheim;x\r\nREB;Rebels;x\r\n");
    std::string save = dir.Write(kCyrillicFolder + "\\scenarios\\save games\\game.eug",
                                 testing::SaveWith({{.tag = "ALH"}, {.tag = "MIN"}}));
};

TEST(WindowsWidePaths, ASaveOutsideTheCodePageIsReadAgedAndFindsItsNameTable) {
    GameInCyrillicFolder game;
    save::SaveText text;
    save::LoadBuffers buffers;
    ASSERT_TRUE(save::LoadSaveFile(game.save, text, buffers));
    EXPECT_EQ(text.Remaining(), testing::SaveWith({{.tag = "ALH"}, {.tag = "MIN"}}));
    // What the refresh looks at: the file age, and the state the writer is judged by.
    EXPECT_NE(save::FileAge(game.save), -1);
    EXPECT_TRUE(save::LookAtFile(game.save).has_value());

    const std::string elsewhere = game.dir.Write("program\\tovix.exe", "");
    const std::string appDir = elsewhere.substr(0, elsewhere.size() - 9);
    EXPECT_EQ(save::FindNameTable(appDir, game.save), game.table);
    save::CountryNames names;
    save::LoadCountryNames(game.table, names);
    EXPECT_EQ(names.Lookup("ALH"), "Alheim");
}

// The folder of this test program's copy of tovix-table (apart from the name table beside
// this program).
std::wstring TableProgram() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"table\\bin\\tovix-table.exe";
}

struct Finished {
    DWORD status = 0;
    std::string out;
    std::string err;
};

// Runs `program` with `args` (a wide command line's arguments, quoted here), `out` and `err` as its
// standard output and error, and `flags` for CreateProcessW; its exit status, ~0 when it did not
// start or end within a minute (it is then ended).
DWORD RunProgram(const std::wstring& program, const std::vector<std::wstring>& args, HANDLE out,
                 HANDLE err, DWORD flags) {
    std::wstring command = L"\"" + program + L"\"";
    for (const std::wstring& arg : args) command += L" \"" + arg + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    DWORD status = ~DWORD{0};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &status);
        } else {
            TerminateProcess(process.hProcess, status);  // a box waiting for a press, say
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return status;
}

// Runs tovix-table with `args` and no console, its output streams in files.
Finished RunTable(const std::vector<std::wstring>& args) {
    TempDir dir;
    const std::filesystem::path outFile = dir.Path() / "out", errFile = dir.Path() / "err";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const std::filesystem::path& file) {
        return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(outFile), err = create(errFile);
    Finished finished{RunProgram(TableProgram(), args, out, err, DETACHED_PROCESS), {}, {}};
    CloseHandle(out);
    CloseHandle(err);
    finished.out = testing::ReadBytes(outFile);
    finished.err = testing::ReadBytes(errFile);
    return finished;
}

std::wstring Wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

TEST(WindowsWidePaths, TheTableCommandTakesAPathOutsideTheCodePage) {
    GameInCyrillicFolder game;
    const Finished table = RunTable({L"--tsv", Wide(game.save)});
    EXPECT_EQ(table.status, 0u) << table.err;
    EXPECT_NE(table.out.find("\tALH\tAlheim\t"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\tMIN\tMing\t"), std::string::npos) << table.out;

    // A message names the file in the terminal's code page (here the system's: there is no
    // console), a letter it lacks as "?", not in UTF-8 bytes.
    const std::string missing = game.dir.Write("Sauv\xC3\xA9 " + kCyrillicFolder + "\\x", "");
    const std::wstring gone = Wide(missing) + L".eug";
    const Finished since = RunTable({L"--tsv", L"--since", gone, Wide(game.save)});
    EXPECT_EQ(since.status, 2u);
    std::string shown(gone.size() * 2, '\0');
    shown.resize(static_cast<std::size_t>(
        WideCharToMultiByte(GetACP(), 0, gone.data(), static_cast<int>(gone.size()), shown.data(),
                            static_cast<int>(shown.size()), nullptr, nullptr)));
    EXPECT_EQ(since.err, shown + ": Invalid File Type or File do not Exist!\r\n");  // text mode
    if (GetACP() == 1252)
        EXPECT_NE(since.err.find("Sauv\xE9 ??????????\\x.eug"), std::string::npos);
}

// A console of this test program's own, in a code page that lacks Cyrillic letters (1252), with a
// screen buffer of its own as the active one, whose text is read back.
class OwnConsole {
public:
    OwnConsole() {
        FreeConsole();
        if (!AllocConsole()) return;
        SetConsoleOutputCP(1252);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer_ != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(buffer_);
    }
    ~OwnConsole() {
        if (buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
        FreeConsole();
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool Usable() const { return buffer_ != INVALID_HANDLE_VALUE && GetConsoleOutputCP() == 1252; }
    HANDLE Buffer() const { return buffer_; }
    // The buffer's characters, row after row (a text longer than a row goes on in the next).
    std::wstring Text() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(buffer_, &info)) return {};
        std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(buffer_, text.data(), static_cast<DWORD>(text.size()),
                                    COORD{0, 0}, &read);
        text.resize(read);
        return text;
    }

private:
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
};

// Messages reach a console as characters, as the table does: a path whose letters the console's
// code page lacks shows whole, from tovix-table's standard error (a warning naming a file, a usage
// error) and from the viewer, a program without a console of its own, which writes to the console
// of the program that started it. (Redirected, they stay the code page's bytes: see above.)
TEST(WindowsConsole, MessagesShowEveryLetterThatTheCodePageLacks) {
    OwnConsole console;
    // Wine makes a console only where it has a display (X) to show it on.
    if (!console.Usable()) GTEST_SKIP() << "no console with a screen buffer to read back";
    GameInCyrillicFolder game;
    const std::wstring table = Wide(game.table);
    const std::wstring missing = table.substr(0, table.size() - 8) + L"missing.csv";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    const std::wstring option = L"--" + kCyrillicFolderWide;
    EXPECT_EQ(RunProgram(TableProgram(), {L"--tsv", L"--names", missing, Wide(game.save)}, nul,
                         console.Buffer(), 0),
              0u);
    EXPECT_EQ(RunProgram(TableProgram(), {option}, nul, console.Buffer(), 0), 64u);
    EXPECT_EQ(RunProgram(Wide(TOVIX_VIEWER_EXE), {option}, nullptr, nullptr, 0), 64u);
    CloseHandle(nul);
    const std::wstring shown = console.Text();
    for (const std::wstring& message :
         {missing + L": no such file", L"tovix-table: unknown option " + option,
          L"tovix: unknown option " + option}) {
        EXPECT_NE(shown.find(message), std::wstring::npos)
            << save::Utf8Path(message) << " is not in the console's text:\n"
            << save::Utf8Path(shown.substr(0, shown.find_last_not_of(L' ') + 1));
    }
}

// Redirected to a file or a pipe, the texts for people end their lines as Windows' texts do and
// keep the code page's bytes; TSV and CSV keep their bytes and line ends.
TEST(WindowsTableCommand, TextsForPeopleEndLinesInCrLfAndTablesKeepTheirBytes) {
    TempDir dir;
    dir.Write("config\\text.csv", "ALH;Alh\xE9im;x\r\n");
    const std::wstring save =
        Wide(dir.Write("game.eug", testing::SaveWith({{.tag = "ALH"}, {.tag = "MIN"}})));
    const auto lineEnds = [](const std::string& text) {
        std::size_t crLf = 0, lf = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') ++(i > 0 && text[i - 1] == '\r' ? crLf : lf);
        }
        return std::pair{crLf, lf};
    };
    const Finished help = RunTable({L"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_GT(lineEnds(help.out).first, 5u);
    EXPECT_EQ(lineEnds(help.out).second, 0u) << help.out;

    const Finished aligned = RunTable({save});
    EXPECT_EQ(aligned.status, 0u) << aligned.err;
    EXPECT_EQ(lineEnds(aligned.out), (std::pair<std::size_t, std::size_t>{4, 0})) << aligned.out;
    if (GetACP() == 1252) EXPECT_NE(aligned.out.find("Alh\xE9im"), std::string::npos);

    const Finished tsv = RunTable({L"--tsv", save});
    EXPECT_EQ(lineEnds(tsv.out), (std::pair<std::size_t, std::size_t>{0, 3})) << tsv.out;
    EXPECT_NE(tsv.out.find("\tALH\tAlh\xE9im\t"), std::string::npos) << tsv.out;
    const Finished csv = RunTable({L"--csv", L"--utf8", save});
    EXPECT_EQ(lineEnds(csv.out), (std::pair<std::size_t, std::size_t>{3, 0})) << csv.out;
    EXPECT_EQ(csv.out.find("\r\r"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",ALH,Alh\xC3\xA9im,"), std::string::npos) << csv.out;
}

}  // namespace
}  // namespace tovix
