/*
 * Forwards the program's calls to a shared library that is opened at run time. A wrapper asks Bind
 * for the function's address; Bind returns the one kept in its slot, or has Load open the library
 * and then looks the name up. Failures in Load and Bind go to Fail, which does not return, so the
 * wrappers that use Bind need no null check. The handle and the slots are plain members without a
 * lock, so a program that calls in from several threads runs BindForThreads before it starts them.
 */
#include "app/KordelLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/platform/SharedLibrary.h"

namespace tessaro {
namespace {

// The exports' C signatures (kordel/include/kordel.h); on 32-bit Windows they are stdcall.
using OpenComFn = std::int32_t(TESSARO_KORDEL_CALL*)(const char*);
using ReadByteFn = std::int32_t(TESSARO_KORDEL_CALL*)();
using CloseComFn = void(TESSARO_KORDEL_CALL*)();
using TimeInitFn = std::int32_t(TESSARO_KORDEL_CALL*)();
using TimeReadFn = std::int32_t(TESSARO_KORDEL_CALL*)();
using LastErrorTextFn = std::int32_t(TESSARO_KORDEL_CALL*)(char*, std::int32_t);
using SendStringFn = std::int32_t(TESSARO_KORDEL_CALL*)(const char*);
using IxOpenComFn = std::int32_t(TESSARO_KORDEL_CALL*)(std::int32_t, const char*);
using IxReadByteFn = std::int32_t(TESSARO_KORDEL_CALL*)(std::int32_t);
using IxCloseComFn = std::int32_t(TESSARO_KORDEL_CALL*)(std::int32_t);
using IxSendStringFn = std::int32_t(TESSARO_KORDEL_CALL*)(std::int32_t, const char*);

// Fn must be the alias that matches the export. The cast checks nothing, and a call through a
// wrong signature or calling convention is undefined behaviour.
template <typename Fn>
Fn As(void* p) {
    return reinterpret_cast<Fn>(p);
}

}  // namespace

KordelLibrary::KordelLibrary(FatalError onFatal, std::vector<std::string> searchDirs)
    : onFatal_(std::move(onFatal)), searchDirs_(std::move(searchDirs)) {
    // An empty list gets the executable's folder. If that is unknown too, the list stays empty and
    // Load goes straight to the system's library path.
    if (searchDirs_.empty()) {
        std::string dir = ExecutableDir();
        if (!dir.empty())
            searchDirs_.push_back(dir);
    }
}

const char* const KordelLibrary::kFileName = platform::kKordelFileName;

std::string KordelLibrary::ExecutableDir() {
    return platform::ExecutableDir();
}

void KordelLibrary::Fail(const std::string& message) {
    if (onFatal_) {
        onFatal_(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    // std::exit flushes the C streams and runs the exit handlers, but it does not unwind the
    // stack: local objects of the callers are not destroyed.
    std::exit(EXIT_FAILURE);
}

void KordelLibrary::Load() {
    if (handle_ == nullptr) {
        std::string looked;
        std::string lastError;
        // A failed attempt leaves handle_ null, which the test after the loop relies on; a
        // successful one also records the file for LoadedFrom and for Bind's message.
        auto attempt = [&](const std::string& file) {
            handle_ = platform::OpenLibrary(file, lastError);
            if (handle_ != nullptr) {
                loadedFrom_ = file;
                return true;
            }
            return false;
        };
        for (const auto& dir : searchDirs_) {
            if (attempt(platform::PathInDir(dir, kFileName)))
                break;
            // Each folder adds its own ", ", so that the message reads on: "looked for in /a, /b,
            // then on the system's library path".
            looked += dir + ", ";
        }
        // A bare name makes the dynamic loader search the system's library path.
        if (handle_ == nullptr && !std::ranges::any_of(platform::KordelSystemNames(), attempt)) {
            Fail(std::string("Cannot load the KORDEL library: ") + kFileName +
                 " was looked for in " + looked + "then on the system's library path (" +
                 lastError + ").");
        }
    }
}

// The slot is a reference to the caller's member, so the address found here is kept and the next
// call returns at once.
void* KordelLibrary::Bind(const char* name, void*& slot) {
    if (slot != nullptr)
        return slot;
    Load();
    slot = platform::FindFunction(handle_, name);
    if (slot == nullptr) {
        Fail("The KORDEL library " + loadedFrom_ + " has no function " + name + ".");
    }
    return slot;
}

int KordelLibrary::OPENCOM(const std::string& settings) {
    // The library reads the caller's own 8-bit, zero-terminated copy and keeps no pointer to it.
    std::string copy = settings;
    return As<OpenComFn>(Bind("OPENCOM", opencom_))(copy.c_str());
}

int KordelLibrary::READBYTE() {
    return As<ReadByteFn>(Bind("READBYTE", readbyte_))();
}

void KordelLibrary::CLOSECOM() {
    As<CloseComFn>(Bind("CLOSECOM", closecom_))();
}

void KordelLibrary::TIMEINIT() {
    As<TimeInitFn>(Bind("TIMEINIT", timeinit_))();
}

std::int32_t KordelLibrary::TIMEREAD() {
    return As<TimeReadFn>(Bind("TIMEREAD", timeread_))();
}

std::string KordelLibrary::LastErrorText() {
    if (!lastErrorTextLooked_) {
        // Load and not Bind, because Bind ends the program when a function is missing, and this
        // one may be.
        Load();
        lastErrorTextLooked_ = true;
        lastErrorText_ = platform::FindFunction(handle_, "KORDEL_LastErrorText");
    }
    if (lastErrorText_ == nullptr)
        return {};
    const auto call = As<LastErrorTextFn>(lastErrorText_);
    // The length first; the text may change between the calls only through another call, which
    // this thread does not make.
    const std::int32_t length = call(nullptr, 0);
    if (length <= 0)
        return {};
    // One byte more for the terminating zero: a reason of 10 characters gets a buffer of 11, and
    // the call is told 11.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const std::int32_t copied = call(text.data(), static_cast<std::int32_t>(text.size()));
    // Cuts the zero off again, and keeps no more than was copied if that is less than the length
    // announced before.
    text.resize(static_cast<std::size_t>(copied < length ? copied : length));
    for (const std::string& port : mappedByProgram_) {
        const std::string hint = " (named by KORDEL_" + port + ")";
        // The search goes on from the same place, since erasing moves the rest of the text there.
        // The hint includes its leading blank, so no double blank is left.
        for (auto at = text.find(hint); at != std::string::npos; at = text.find(hint, at))
            text.erase(at, hint.size());
    }
    return text;
}

int KordelLibrary::SENDSTRING(const std::string& text) {
    std::string copy = text;
    return As<SendStringFn>(Bind("SENDSTRING", sendstring_))(copy.c_str());
}

int KordelLibrary::IX_OPENCOM(int index, const std::string& settings) {
    std::string copy = settings;
    return As<IxOpenComFn>(Bind("IX_OPENCOM", ixOpencom_))(index, copy.c_str());
}

int KordelLibrary::IX_READBYTE(int index) {
    return As<IxReadByteFn>(Bind("IX_READBYTE", ixReadbyte_))(index);
}

void KordelLibrary::IX_CLOSECOM(int index) {
    As<IxCloseComFn>(Bind("IX_CLOSECOM", ixClosecom_))(index);
}

int KordelLibrary::IX_SENDSTRING(int index, const std::string& text) {
    std::string copy = text;
    return As<IxSendStringFn>(Bind("IX_SENDSTRING", ixSendstring_))(index, copy.c_str());
}

// A function called from the threads belongs in this list; one left out would be bound by
// whichever thread calls it first.
void KordelLibrary::BindForThreads() {
    Bind("IX_OPENCOM", ixOpencom_);
    Bind("IX_READBYTE", ixReadbyte_);
    Bind("IX_CLOSECOM", ixClosecom_);
    Bind("IX_SENDSTRING", ixSendstring_);
    Bind("TIMEINIT", timeinit_);
    Bind("TIMEREAD", timeread_);
    LastErrorText();  // looks the optional function up
}

}  // namespace tessaro
