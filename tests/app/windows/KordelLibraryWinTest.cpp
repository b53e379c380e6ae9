// KORDEL.dll bound at run time on Windows: found beside the program, each function through
// GetProcAddress with the library's calling convention, and a clear, fatal message when a
// function is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>

#include "app/KordelLibrary.h"

namespace tessaro {
namespace {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

KordelLibrary::FatalError Throw() {
    return [](const std::string& message) { throw Fatal(message); };
}

// A Windows path with "/" where the build gave one.
std::string WindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(KordelLibraryWin, BindsTheDllBesideTheProgram) {
    const std::string dir = KordelLibrary::ExecutableDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_NE(GetFileAttributesA((dir + "\\KORDEL.dll").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the folder found for the program, " << dir << ", has no KORDEL.dll";

    KordelLibrary library(Throw());
    EXPECT_EQ(library.LoadedFrom(), "");  // nothing is loaded before the first call
    // Every call in a row: a convention other than the library's would leave the stack
    // unbalanced after OPENCOM's argument, and the calls after it would go astray.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(library.OPENCOM("COM9:2400,N,8,1"), 0);  // COM9 is not mapped
        EXPECT_EQ(library.READBYTE(), -1);                 // no port open: at once
        library.CLOSECOM();
    }
    EXPECT_EQ(library.LoadedFrom(), dir + "\\KORDEL.dll");
    library.TIMEINIT();
    const auto start = library.TIMEREAD();
    const auto later = library.TIMEREAD();
    EXPECT_GE(start, 0);
    EXPECT_GE(later, start);
    EXPECT_LT(later, 60000);
}

TEST(KordelLibraryWin, AMissingFunctionIsNamed) {
    const std::string dir = WindowsPath(TESSARO_NOT_KORDEL_DIR);
    KordelLibrary library(Throw(), {dir});
    std::string message;
    try {
        library.READBYTE();
    } catch (const Fatal& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("has no function READBYTE"), std::string::npos) << message;
    EXPECT_NE(message.find(dir + "\\KORDEL.dll"), std::string::npos) << message;
}

}  // namespace
}  // namespace tessaro
