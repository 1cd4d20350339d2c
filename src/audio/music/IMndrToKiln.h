#pragma once

// The platform services the music engine uses: the clock, asynchronous file
// loads and the message hooks. The binding implements the operations; the
// engine calls GetMilliseconds, LoadFile, LoadFileDone and the destructor.

#include <cstddef>
#include <cstdint>

namespace Mndr {

// 0: LoadFile completes the load before it returns; any other value: it
// returns at once and LoadFileDone is polled.
using SynchMode = int32_t;

class IMndrToKiln {
public:
    using AbortMessageFunc = void (*)(const char*, ...);
    using PrintFunc = int (*)(const char*, ...);

    IMndrToKiln() = default;
    virtual ~IMndrToKiln();
    IMndrToKiln(const IMndrToKiln&) = delete;
    IMndrToKiln& operator=(const IMndrToKiln&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual void SetAbortMessageFunc(AbortMessageFunc function);
    virtual void SetDebugPrintFunc(PrintFunc function);
    virtual void SetLogPrintFunc(PrintFunc function);
    virtual uint32_t GetMilliseconds() = 0;
    virtual int GetMinStreamBufferSize(int bytesPerMs) = 0;
    virtual char* LoadFile(const char* name, int& request, int size) = 0;
    // Nonzero when the load has ended.
    virtual int LoadFileDone(int request, char*& data) = 0;
    virtual char* LoadFileSync(const char* name, int size) = 0;
    virtual int FileExists(const char* name) = 0;
    virtual int FileSize(const char* name) = 0;
    virtual void SetSynchMode(SynchMode mode);
    virtual SynchMode GetSynchMode();

    // The platform binding in use, null without one.
    static IMndrToKiln* realimp;

protected:
    AbortMessageFunc mAbortMessage = nullptr;
    PrintFunc mDebugPrint = nullptr;
    PrintFunc mLogPrint = nullptr;
    SynchMode mSynchMode = 0;
};

}  // namespace Mndr
