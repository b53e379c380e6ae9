// KORDEL bound at run time: the library is looked for beside the executable first, then on the
// system's library path; each function is bound on its first call. A library that cannot be
// loaded or a function it lacks is fatal: the message says what was missing and where it was
// looked for, the fatal-error callback shows it, and the program ends. KORDEL_LastErrorText
// alone is optional: a library older than it gives no reasons, and the program runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/Interfaces.h"

namespace tessaro {

class KordelLibrary : public KordelFunctions {
  public:
    using FatalError = std::function<void(const std::string& message)>;

    // onFatal shows the message (the program ends when it returns). searchDirs are tried in
    // order before the system's library path; by default the executable's own folder.
    explicit KordelLibrary(FatalError onFatal, std::vector<std::string> searchDirs = {});
    KordelLibrary(const KordelLibrary&) = delete;
    KordelLibrary& operator=(const KordelLibrary&) = delete;

    int OPENCOM(const std::string& settings) override;
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    std::int32_t TIMEREAD() override;
    // The library's reason; for a port that the program mapped itself (MappedByProgram) without
    // the hint "(named by KORDEL_COMn)", which would name a variable the user never set.
    std::string LastErrorText() override;
    int SENDSTRING(const std::string& text) override;

    // The indexed ports, slots 0 to 7, for programs that read several meters at once.
    int IX_OPENCOM(int index, const std::string& settings);  // the port's handle; 0 = not opened
    int IX_READBYTE(int index);  // 0..255, -1 on time-out; 0 for an empty slot
    void IX_CLOSECOM(int index);
    int IX_SENDSTRING(int index, const std::string& text);

    // Binds every function that the reading threads call (the indexed ports, the clock and the
    // reason text) now, on this thread, so that no binding happens while threads call in.
    void BindForThreads();

    // `port` ("COM1") was mapped to a device path from the command line (--port PATH) through
    // KORDEL_<port> for this run: the reasons name the path alone.
    void MappedByProgram(const std::string& port) { mappedByProgram_.push_back(port); }

    // The file that was loaded, empty before the first call.
    const std::string& LoadedFrom() const { return loadedFrom_; }

    // The folder of the running executable, empty if unknown.
    static std::string ExecutableDir();

    // libkordel.so; KORDEL.dll on Windows (app/platform/SharedLibrary.h).
    static const char* const kFileName;

  private:
    void* Bind(const char* name, void*& slot);
    void Load();
    [[noreturn]] void Fail(const std::string& message);

    FatalError onFatal_;
    std::vector<std::string> searchDirs_;
    void* handle_ = nullptr;
    std::string loadedFrom_;
    void* opencom_ = nullptr;
    void* readbyte_ = nullptr;
    void* closecom_ = nullptr;
    void* timeinit_ = nullptr;
    void* timeread_ = nullptr;
    void* lastErrorText_ = nullptr;
    bool lastErrorTextLooked_ = false;  // looked up once; null afterwards: the library lacks it
    void* sendstring_ = nullptr;
    void* ixOpencom_ = nullptr;
    void* ixReadbyte_ = nullptr;
    void* ixClosecom_ = nullptr;
    void* ixSendstring_ = nullptr;
    std::vector<std::string> mappedByProgram_;
};

}  // namespace tessaro
