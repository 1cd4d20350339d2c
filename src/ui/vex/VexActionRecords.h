#pragma once

// The decoded define-function records a script function points at, and the
// constant pool a function body runs with. The byte-code reader builds them
// from a movie's action streams.

#include <cstdint>

#include "ui/vex/JXStringC.h"

class VexValue;

struct VexConstantPool {
    int32_t count = 0;
    VexValue** entries = nullptr;
};

struct VexAction_DefineFunction {
    JXStringC name;
    int32_t numParams = 0;
    const JXStringC* paramNames = nullptr;  // numParams names
    const unsigned char* body = nullptr;
    int32_t bodySize = 0;
    VexConstantPool pool;
};

// Preload flags of the register-aware define-function record.
enum VexPreloadFlags : uint16_t {
    kVexPreloadThis = 0x001,
    kVexPreloadArguments = 0x004,
    kVexPreloadSuper = 0x010,
    kVexPreloadRoot = 0x040,
    kVexPreloadParent = 0x080,
    kVexPreloadGlobal = 0x100,
};

struct VexFunctionParameter {
    uint8_t registerNumber = 0;  // 0: the parameter is a named local
    JXStringC name;
};

struct VexAction_DefineFunction2 {
    JXStringC name;
    int32_t numParams = 0;
    uint8_t registerCount = 0;
    uint16_t flags = 0;
    const VexFunctionParameter* params = nullptr;  // numParams entries
    const unsigned char* body = nullptr;
    int32_t bodySize = 0;
    VexConstantPool pool;
};
