#pragma once

// Fixture builders for tests of the UI runtime.
//
// VexTestRuntime starts the value layer over a host table whose memory is
// the C library's, counting every block the runtime holds, and stops it
// (with the pools) when it goes out of scope. VexTestHooks stands in for
// the interpreter's stacks and the levels of the animation pool.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexRuntimeHooks.h"

class VexCIH;
class VexValue;

namespace support {

// Host blocks taken through slot 0 and not yet given back.
int VexLiveHostBlocks();

// Fills gVexFuncs with the C-library memory slots (slot 2 left empty) and,
// when `printLog` is given, a debug print that appends to it.
void InstallVexTestHost(std::string* printLog = nullptr);

class VexTestHooks : public VexRuntimeHooks {
public:
    VexTestHooks();
    ~VexTestHooks() override;

    // The interpreter's value stack, argument 0 last (on top).
    std::vector<VexValue*> stack;
    std::vector<VexValue*> thisStack;
    std::vector<VexValue*> methodObjectStack;
    VexScriptFunctionBase* currentFunction = nullptr;
    // Movies by level; empty entries are absent.
    std::vector<VexValue*> levels;

    // Puts the arguments of a native call on the stack: `arguments[0]` is
    // the first argument and ends on top.
    void SetCallArguments(const std::vector<VexValue*>& arguments);

    VexValue* StackAt(int position) override;
    VexValue* TopOfThisStack() override;
    VexValue* TopOfMethodObjectStack() override;
    VexScriptFunctionBase* CurrentFunction() override;
    VexValue* AnimationAtLevel(int level) override;
    void RegisterAnimationPoolReferences(VexGCMarker& marker) override;
};

struct VexTestRuntimeOptions {
    VexInitParmsT parameters;
    // Console-sized pools: small segments so tests reach the grow paths.
    unsigned long gcSegment = 0x4000;
    unsigned long gcGrow = 0x4000;
    unsigned long nonGCSegment = 0x4000;
    unsigned long nonGCGrow = 0x4000;

    // No register block: tests that run without the engine heap.
    static VexTestRuntimeOptions WithoutRegisters();
};

class VexTestRuntime {
public:
    explicit VexTestRuntime(
        const VexTestRuntimeOptions& options = VexTestRuntimeOptions::WithoutRegisters());
    ~VexTestRuntime();
    VexTestRuntime(const VexTestRuntime&) = delete;
    VexTestRuntime& operator=(const VexTestRuntime&) = delete;

    VexTestHooks hooks;
    std::string printLog;
    // Host blocks held before the runtime started.
    int hostBlocksAtStart = 0;
};

// Clip holders in a parent chain, root first, each with a GC root.
std::vector<VexCIH*> MakeClipChain(int depth);

// Distinct names whose cached hash satisfies (hash & mask) == (wanted & mask).
std::vector<std::string> NamesWithHash(uint16_t wanted, uint16_t mask, int count);

}  // namespace support
