#include "support/vex/vex_runtime_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/vex_core_lifecycle.h"

namespace support {

namespace {

int gLiveHostBlocks = 0;
std::string* gPrintLog = nullptr;

void* TestAllocate(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        ++gLiveHostBlocks;
    }
    return block;
}

void TestFree(void* p) {
    if (p != nullptr) {
        --gLiveHostBlocks;
        std::free(p);
    }
}

void TestPrint(const char* format, ...) {
    if (gPrintLog == nullptr) {
        return;
    }
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    *gPrintLog += buffer;
}

}  // namespace

int VexLiveHostBlocks() {
    return gLiveHostBlocks;
}

void InstallVexTestHost(std::string* printLog) {
    gVexFuncs = VexUserFunctions();
    gVexFuncs.AllocateMemory = TestAllocate;
    gVexFuncs.FreeMemory = TestFree;
    gPrintLog = printLog;
    gVexFuncs.DebugPrint = printLog != nullptr ? TestPrint : nullptr;
}

VexTestHooks::VexTestHooks() {
    VexSetRuntimeHooks(this);
}

VexTestHooks::~VexTestHooks() {
    VexSetRuntimeHooks(nullptr);
}

void VexTestHooks::SetCallArguments(const std::vector<VexValue*>& arguments) {
    stack.assign(arguments.rbegin(), arguments.rend());
}

VexValue* VexTestHooks::StackAt(int position) {
    if (position < 0 || position >= int(stack.size())) {
        return nullptr;
    }
    return stack[stack.size() - 1 - size_t(position)];
}

VexValue* VexTestHooks::TopOfThisStack() {
    return thisStack.empty() ? nullptr : thisStack.back();
}

VexValue* VexTestHooks::TopOfMethodObjectStack() {
    return methodObjectStack.empty() ? nullptr : methodObjectStack.back();
}

VexScriptFunctionBase* VexTestHooks::CurrentFunction() {
    return currentFunction;
}

VexValue* VexTestHooks::AnimationAtLevel(int level) {
    if (level < 0 || level >= int(levels.size())) {
        return nullptr;
    }
    return levels[size_t(level)];
}

void VexTestHooks::RegisterAnimationPoolReferences(VexGCMarker& marker) {
    for (VexValue* level : levels) {
        marker.Visit(level);
    }
}

VexTestRuntimeOptions VexTestRuntimeOptions::WithoutRegisters() {
    VexTestRuntimeOptions options;
    options.parameters.nRegisterBlockSize = 0;
    return options;
}

VexTestRuntime::VexTestRuntime(const VexTestRuntimeOptions& options) {
    InstallVexTestHost(&printLog);
    hostBlocksAtStart = VexLiveHostBlocks();
    VexAllocatorInitialize(options.gcSegment, options.gcGrow, options.nonGCSegment,
                           options.nonGCGrow);
    VexCoreInitialize(options.parameters);
}

VexTestRuntime::~VexTestRuntime() {
    hooks.levels.clear();
    VexCoreShutdown();
    VexAllocatorShutdown();
    InstallVexTestHost(nullptr);
}

std::vector<VexCIH*> MakeClipChain(int depth) {
    std::vector<VexCIH*> clips;
    for (int i = 0; i < depth; ++i) {
        VexCIH* clip = new VexCIH(i == 0 ? kVexKindMovieRootInstance : kVexKindSpriteInstance);
        clip->incGCRoot();
        clip->AddRef();
        if (!clips.empty()) {
            clip->SetParent(clips.back());
        }
        clips.push_back(clip);
    }
    return clips;
}

std::vector<std::string> NamesWithHash(uint16_t wanted, uint16_t mask, int count) {
    std::vector<std::string> names;
    std::set<uint16_t> seenHashes;
    const bool distinct = mask != 0xFFFF;
    for (uint32_t i = 0; int(names.size()) < count && i < 50000000u; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "n%u", i);
        const uint16_t hash = JXStringC::CalculateHashValue(text);
        if ((hash & mask) != (wanted & mask)) {
            continue;
        }
        // With a partial mask the names get distinct hashes, so they only
        // share a home slot; with the full mask they share the hash.
        if (distinct && !seenHashes.insert(hash).second) {
            continue;
        }
        names.emplace_back(text);
    }
    return names;
}

}  // namespace support
