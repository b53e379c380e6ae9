// KORDEL.DLL loaded with LoadLibrary, as a Windows host loads it: its export table, the values
// at load, the serial functions on real COM ports, the entry's behaviour on thread and process
// notifications, and the forms of a settings string.
//
// The serial tests need two ports (scripts/test-windows.sh maps pseudo-terminals as them):
//   KORDEL_TEST_ECHO_PORT   a device that sends back every byte it receives (e.g. COM2)
//   KORDEL_TEST_METER_PORT  a meter that sends a 14-byte display frame every 100 ms (e.g. COM1)
// Without them those tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "kordel/ExportTable.h"
#include "kordel/include/kordel.h"
#include "tests/kordel/SettingsForms.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A port named by the environment ("COM2"), or "" when the run has none.
std::string EchoPort() {
    return Env("KORDEL_TEST_ECHO_PORT");
}
std::string MeterPort() {
    return Env("KORDEL_TEST_METER_PORT");
}

#define REQUIRE_PORTS()                                                                       \
    do {                                                                                      \
        if (EchoPort().empty() || MeterPort().empty()) {                                      \
            GTEST_SKIP() << "KORDEL_TEST_ECHO_PORT and KORDEL_TEST_METER_PORT name no ports"; \
        }                                                                                     \
    } while (false)

// Whether another process could open the device through the library now: runs
// kordel_open_probe.exe (beside this program), which tries OPENCOM.
bool DeviceFree(const std::string& port) {
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command(self, length);
    command = command.substr(0, command.find_last_of("\\/") + 1) + "kordel_open_probe.exe";
    command = "\"" + command + "\" " + port + ":2400,N,8,1";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << "cannot start " << command << ": error " << ::GetLastError();
        return false;
    }
    DWORD code = 2;
    if (::WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &code);
    } else {
        ::TerminateProcess(process.hProcess, 3);
        ADD_FAILURE() << command << " did not end";
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_LE(code, 1u) << command;
    return code == 1;
}

class Dll : public ::testing::Test {
  protected:
    void SetUp() override { Load(); }
    void TearDown() override { Unload(); }
    void Load() {
        module_ = ::LoadLibraryA("KORDEL.DLL");
        ASSERT_NE(module_, nullptr) << "LoadLibrary: error " << ::GetLastError();
    }
    void Unload() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
            module_ = nullptr;
        }
    }
    FARPROC Proc(const char* name) const { return ::GetProcAddress(module_, name); }
    // The export, typed as kordel.h declares it (stdcall on 32-bit).
    template <typename Function>
    Function* Get(Function*, const char* name) {
        FARPROC proc = Proc(name);
        EXPECT_NE(proc, nullptr) << name;
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(proc));
    }
    // Settings text for a port named by the environment.
    static std::string Settings(const std::string& port, const char* mode) {
        return port + ":" + mode;
    }

    HMODULE module_ = nullptr;
};

#define KORDEL_FN(name) Get(static_cast<decltype(&name)>(nullptr), #name)

// The export directory as the loader reads it: the module name, ordinals 1 to N, every name of
// the export list at its ordinal and no other name.
TEST_F(Dll, ExportsEveryNameOfTheListAtItsOrdinalAndNothingElse) {
    const auto* base = reinterpret_cast<const unsigned char*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(entry.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name), "kordel.dll");
    EXPECT_EQ(exports->Base, 1u);
    const std::size_t count = std::size(kordel::exports::kTable);
    EXPECT_EQ(exports->NumberOfFunctions, count);
    ASSERT_EQ(exports->NumberOfNames, count);

    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    std::map<std::string, DWORD> table;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        table[reinterpret_cast<const char*>(base + names[i])] = ordinals[i] + exports->Base;
    }
    for (const kordel::exports::Entry& e : kordel::exports::kTable) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(table.count(e.name), 1u);
        EXPECT_EQ(table[e.name], static_cast<DWORD>(e.ordinal));
        const FARPROC byName = Proc(e.name);
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(byName, ::GetProcAddress(module_, MAKEINTRESOURCEA(e.ordinal)));
    }
    for (const char* absent : {"OPENCOM@4", "_OPENCOM@4", "OPEN_COM", "MES", "DllMain"}) {
        EXPECT_EQ(Proc(absent), nullptr) << absent;
    }
}

TEST_F(Dll, StartsFromTheValuesAtLoad) {
    EXPECT_EQ(KORDEL_FN(VERSION)(0), 122);
    EXPECT_EQ(KORDEL_FN(STRLENGTH)(5), 14);
    EXPECT_EQ(KORDEL_FN(IX_STRLENGTH)(7, 5), 14);
    EXPECT_EQ(KORDEL_FN(TIMEOUT)(50), -1);  // no port open
    EXPECT_EQ(KORDEL_FN(GETCOM)(), 0);
    EXPECT_EQ(KORDEL_FN(READBYTE)(), -1);
    // T0 is 0: the stopwatch reads the multimedia counter itself.
    const auto counter = static_cast<std::uint32_t>(::timeGetTime());
    const auto read = static_cast<std::uint32_t>(KORDEL_FN(TIMEREAD)());
    EXPECT_LT(read - counter, 1000u);
}

// Open, mode, read with its time-out, write, close, on a device that echoes what it gets.
TEST_F(Dll, TheSerialFunctionsWorkOnACOMPort) {
    REQUIRE_PORTS();
    const std::string port = EchoPort();
    ASSERT_EQ(KORDEL_FN(OPENCOM)(Settings(port, "2400,N,8,1").c_str()), 1);
    EXPECT_FALSE(DeviceFree(port));
    EXPECT_NE(KORDEL_FN(GETCOM)(), 0);
    EXPECT_NE(KORDEL_FN(FLUSHIN)(), 0);  // what an earlier test left in the line

    // Nothing comes: -1 after the time-out of 100 ms, then of the 30 ms set.
    auto start = Clock::now();
    EXPECT_EQ(KORDEL_FN(READBYTE)(), -1);
    EXPECT_GE(Clock::now() - start, milliseconds(100));
    EXPECT_EQ(KORDEL_FN(TIMEOUT)(30), 100);
    start = Clock::now();
    EXPECT_EQ(KORDEL_FN(READBYTE)(), -1);
    EXPECT_GE(Clock::now() - start, milliseconds(30));

    // Bytes and strings out and back.
    EXPECT_NE(KORDEL_FN(SENDBYTE)(321), 0);  // the low 8 bits: 'A'
    EXPECT_EQ(KORDEL_FN(READBYTE)(), 'A');
    EXPECT_EQ(KORDEL_FN(SENDSTRING)("hello"), 5);
    for (char c : std::string("hello")) {
        EXPECT_EQ(KORDEL_FN(READBYTE)(), static_cast<unsigned char>(c));
    }
    EXPECT_EQ(KORDEL_FN(SENDSTRING)("abc"), 3);
    char buffer[8] = "     ";
    EXPECT_EQ(KORDEL_FN(READSTRING)(buffer), 3);
    EXPECT_STREQ(buffer, "abc  ");
    EXPECT_EQ(KORDEL_FN(STRLENGTH)(4), 14);
    EXPECT_EQ(KORDEL_FN(SENDSTRING)("wxyz"), 4);
    char text[16] = {};
    KORDEL_FN(STRREAD)(text);
    EXPECT_STREQ(text, "wxyz");
    KORDEL_FN(STRREAD)(text);  // nothing more comes
    EXPECT_STREQ(text, "Fehler");

    // The device is open in one place only.
    EXPECT_EQ(KORDEL_FN(IX_OPENCOM)(5, Settings(port, "2400,N,8,1").c_str()), 0);
    // The TIMEOUTOLD model, and a reopen that installs the TIMEOUT model with its T.
    EXPECT_EQ(KORDEL_FN(TIMEOUTOLD)(40), 30);
    ASSERT_EQ(KORDEL_FN(OPENCOM)(Settings(port, "9600,N,8,1").c_str()), 1);
    EXPECT_EQ(KORDEL_FN(TIMEOUT)(100), 40);

    // A mode text the system refuses: 0, and the device stays open until CLOSECOM.
    EXPECT_EQ(KORDEL_FN(OPENCOM)(Settings(port, "2400,N,9,1").c_str()), 0);
    EXPECT_NE(KORDEL_FN(GETCOM)(), 0);
    EXPECT_FALSE(DeviceFree(port));
    KORDEL_FN(CLOSECOM)();
    EXPECT_EQ(KORDEL_FN(GETCOM)(), 0);
    EXPECT_TRUE(DeviceFree(port));
    EXPECT_EQ(KORDEL_FN(READBYTE)(), -1);
}

TEST_F(Dll, TheIndexedFunctionsWorkOnCOMPorts) {
    REQUIRE_PORTS();
    const std::string echo = Settings(EchoPort(), "9600,N,8,2");
    const std::int32_t handle = KORDEL_FN(IX_OPENCOM)(3, echo.c_str());
    ASSERT_NE(handle, 0);
    EXPECT_NE(KORDEL_FN(IX_OPENCOM)(6, Settings(MeterPort(), "2400,N,8,1").c_str()), 0);
    EXPECT_EQ(KORDEL_FN(IX_OPENCOM)(4, echo.c_str()), 0);  // held by slot 3
    EXPECT_EQ(KORDEL_FN(OPENCOM)(echo.c_str()), 0);

    for (int i = 0; i < 4096 && KORDEL_FN(IX_READBYTE)(3) >= 0; ++i) {
    }
    EXPECT_NE(KORDEL_FN(IX_SENDBYTE)(3, 'Z'), 0);
    EXPECT_EQ(KORDEL_FN(IX_READBYTE)(3), 'Z');
    EXPECT_EQ(KORDEL_FN(IX_SENDSTRING)(3, "xyz"), 3);
    char text[16] = "x";
    EXPECT_EQ(KORDEL_FN(IX_STRLENGTH)(3, 3), 14);
    KORDEL_FN(IX_STRREAD)(3, text);
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(KORDEL_FN(IX_TIMEOUT)(3, 20), 100);
    const auto start = Clock::now();
    EXPECT_EQ(KORDEL_FN(IX_READBYTE)(3), -1);
    EXPECT_GE(Clock::now() - start, milliseconds(20));
    EXPECT_GE(KORDEL_FN(IX_READBYTE)(6), 0);  // the meter never stops

    EXPECT_EQ(KORDEL_FN(IX_CLOSECOM)(3), 0);
    EXPECT_EQ(KORDEL_FN(IX_CLOSECOM)(6), 0);
    EXPECT_TRUE(DeviceFree(EchoPort()));
    EXPECT_TRUE(DeviceFree(MeterPort()));
}

struct SlotRead {
    decltype(&IX_READBYTE) read;
    std::int32_t index;
    std::int32_t result;
};

DWORD WINAPI ReadOneByte(LPVOID argument) {
    auto* job = static_cast<SlotRead*>(argument);
    job->result = job->read(job->index);
    return 0;
}

// A read that waits on one slot holds no other slot, and closing its slot from another thread
// ends it as a time-out, long before its own time-out.
TEST_F(Dll, ClosingASlotEndsAReadOfAnotherThread) {
    REQUIRE_PORTS();
    ASSERT_NE(KORDEL_FN(IX_OPENCOM)(3, Settings(EchoPort(), "9600,N,8,2").c_str()), 0);
    ASSERT_NE(KORDEL_FN(IX_OPENCOM)(6, Settings(MeterPort(), "2400,N,8,1").c_str()), 0);
    for (int i = 0; i < 4096 && KORDEL_FN(IX_READBYTE)(3) >= 0; ++i) {
    }
    ASSERT_EQ(KORDEL_FN(IX_TIMEOUT)(3, 120000), 100);
    SlotRead job{KORDEL_FN(IX_READBYTE), 3, 0};
    HANDLE thread = ::CreateThread(nullptr, 0, ReadOneByte, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::Sleep(300);  // the read waits for a byte that the echo never sends
    int bytes = 0;
    for (int i = 0; i < 20; ++i) {
        bytes += KORDEL_FN(IX_READBYTE)(6) >= 0 ? 1 : 0;  // the meter's slot reads on
    }
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(::WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(KORDEL_FN(IX_CLOSECOM)(3), 0);
    EXPECT_EQ(::WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    EXPECT_EQ(job.result, -1);
    EXPECT_EQ(KORDEL_FN(IX_CLOSECOM)(6), 0);
    EXPECT_TRUE(DeviceFree(EchoPort()));
    // A slot opened again starts from its time-out as it was set.
    ASSERT_NE(KORDEL_FN(IX_OPENCOM)(3, Settings(EchoPort(), "9600,N,8,2").c_str()), 0);
    EXPECT_EQ(KORDEL_FN(IX_TIMEOUT)(3, 100), 120000);
    EXPECT_EQ(KORDEL_FN(IX_CLOSECOM)(3), 0);
}

DWORD WINAPI DoNothing(LPVOID) {
    return 0;
}

VOID CALLBACK PoolWork(PTP_CALLBACK_INSTANCE, PVOID done) {
    ::SetEvent(static_cast<HANDLE>(done));
}

// The host starts and ends threads of its own and of the system's pool: the ports opened in the
// main thread stay open and keep working.
TEST_F(Dll, PortsOpenedInTheMainThreadSurviveOtherThreads) {
    REQUIRE_PORTS();
    ASSERT_EQ(KORDEL_FN(OPENCOM)(Settings(EchoPort(), "2400,N,8,1").c_str()), 1);
    ASSERT_NE(KORDEL_FN(IX_OPENCOM)(2, Settings(MeterPort(), "2400,N,8,1").c_str()), 0);
    ASSERT_EQ(KORDEL_FN(SETHARD)(4), 0);
    const std::int32_t handle = KORDEL_FN(GETCOM)();

    for (int i = 0; i < 3; ++i) {
        HANDLE thread = ::CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        ::CloseHandle(thread);
    }
    HANDLE done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(::TrySubmitThreadpoolCallback(PoolWork, done, nullptr));
    ASSERT_EQ(::WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    ::CloseHandle(done);

    EXPECT_EQ(KORDEL_FN(GETCOM)(), handle);
    EXPECT_EQ(KORDEL_FN(GETHARD)(), 4);
    EXPECT_NE(KORDEL_FN(FLUSHIN)(), 0);
    EXPECT_NE(KORDEL_FN(SENDBYTE)('k'), 0);
    EXPECT_EQ(KORDEL_FN(READBYTE)(), 'k');
    EXPECT_GE(KORDEL_FN(IX_READBYTE)(2), 0);
    EXPECT_FALSE(DeviceFree(EchoPort()));
    EXPECT_FALSE(DeviceFree(MeterPort()));
    KORDEL_FN(CLOSECOM)();
    KORDEL_FN(IX_CLOSECOM)(2);
}

TEST_F(Dll, UnloadingClosesThePortsStillOpen) {
    REQUIRE_PORTS();
    ASSERT_EQ(KORDEL_FN(OPENCOM)(Settings(EchoPort(), "2400,N,8,1").c_str()), 1);
    ASSERT_NE(KORDEL_FN(IX_OPENCOM)(1, Settings(MeterPort(), "2400,N,8,1").c_str()), 0);
    ASSERT_EQ(KORDEL_FN(STRLENGTH)(5), 14);
    Unload();
    ASSERT_EQ(::GetModuleHandleA("KORDEL.DLL"), nullptr);
    EXPECT_TRUE(DeviceFree(EchoPort()));
    EXPECT_TRUE(DeviceFree(MeterPort()));

    // Loaded again: the values at load, and the device opens again.
    Load();
    EXPECT_EQ(KORDEL_FN(STRLENGTH)(5), 14);
    EXPECT_EQ(KORDEL_FN(OPENCOM)(Settings(EchoPort(), "2400,N,8,1").c_str()), 1);
    KORDEL_FN(CLOSECOM)();
}

// The forms of a settings string give what they give on Linux (tests/kordel/SettingsForms.h).
TEST_F(Dll, EverySettingsFormGivesItsResult) {
    REQUIRE_PORTS();
    const std::string port = EchoPort();
    ASSERT_EQ(port.size(), 4u);
    kordel::test::ExpectEverySettingsForm(
        {KORDEL_FN(OPENCOM), KORDEL_FN(CLOSECOM), KORDEL_FN(IX_OPENCOM), KORDEL_FN(IX_CLOSECOM)},
        port[3]);
    EXPECT_TRUE(DeviceFree(port));
}

}  // namespace
