// KORDEL bound at run time: found beside the program, each function on its first call, and a
// clear, fatal message when the library or a function is missing.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "app/KordelLibrary.h"

namespace tessaro {
namespace {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

KordelLibrary::FatalError Throw() {
    return [](const std::string& message) { throw Fatal(message); };
}

std::string FatalMessage(KordelLibrary& library) {
    try {
        library.READBYTE();
    } catch (const Fatal& e) {
        return e.what();
    }
    return {};
}

TEST(KordelLibrary, AMissingLibraryNamesTheFileAndWhereItWasLookedFor) {
    // The system path has no libkordel.so on a build machine; skip where one is installed.
    if (void* installed = dlopen("libkordel.so", RTLD_LAZY)) {
        dlclose(installed);
        GTEST_SKIP() << "libkordel.so is installed on the system library path";
    }
    KordelLibrary library(Throw(), {"/nonexistent/one", "/nonexistent/two"});
    std::string message = FatalMessage(library);
    EXPECT_NE(message.find("libkordel.so"), std::string::npos) << message;
    EXPECT_NE(message.find("/nonexistent/one"), std::string::npos) << message;
    EXPECT_NE(message.find("/nonexistent/two"), std::string::npos) << message;
    EXPECT_NE(message.find("system's library path"), std::string::npos) << message;
}

TEST(KordelLibrary, AMissingFunctionIsNamed) {
    // A library that is no KORDEL, under KORDEL's file name.
    char dir[] = "/tmp/tessaro-kordel-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fake = std::string(dir) + "/libkordel.so";
    double (*cosine)(double) = &::cos;
    Dl_info libm{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &libm), 0);
    ASSERT_EQ(symlink(libm.dli_fname, fake.c_str()), 0);
    KordelLibrary library(Throw(), {dir});
    std::string message = FatalMessage(library);
    EXPECT_NE(message.find("READBYTE"), std::string::npos) << message;
    EXPECT_NE(message.find(fake), std::string::npos) << message;
    // The reason text alone may be missing (a library older than it): no reason, no end.
    KordelLibrary older(Throw(), {dir});
    EXPECT_EQ(older.LastErrorText(), "");
    unlink(fake.c_str());
    rmdir(dir);
}

#ifdef TESSARO_HAVE_KORDEL
TEST(KordelLibrary, BindsTheLibraryBesideTheProgram) {
    setenv("KORDEL_COM9", "/nonexistent/tty", 1);
    KordelLibrary library(Throw());
    EXPECT_EQ(library.LoadedFrom(), "");  // nothing is loaded before the first call
    EXPECT_EQ(library.OPENCOM("COM9:2400,N,8,1"), 0);
    EXPECT_EQ(library.LoadedFrom(), KordelLibrary::ExecutableDir() + "/libkordel.so");
    EXPECT_EQ(library.LastErrorText().rfind("COM9 (/nonexistent/tty): not found: ", 0), 0u)
        << library.LastErrorText();
    EXPECT_EQ(library.READBYTE(), -1);  // no port open: at once
    library.CLOSECOM();
    library.TIMEINIT();
    EXPECT_GE(library.TIMEREAD(), 0);
    EXPECT_LT(library.TIMEREAD(), 60000);
}
#endif

}  // namespace
}  // namespace tessaro
