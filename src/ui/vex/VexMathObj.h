#pragma once

// The global Math object: eighteen numeric methods found by exact name and
// no constant members (Math.PI is undefined). Arguments are read as single
// floats; trigonometry, exp, log, pow and sqrt run in double precision and
// are narrowed once.

#include <cstdint>

#include "ui/vex/VexObject.h"

class VexMathObj final : public VexObject {
public:
    VexMathObj() : VexObject(kVexKindMath, 8) {}

    // A method for the names "sin" ... "tan"; null for any other name (the
    // member table and name resolution answer it).
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    static void CleanNativeFunctions();
};

// Math.random of one generator draw: the draw in single precision divided
// by 2^32, so the largest draws give exactly 1.0.
float VexRandomFraction(uint32_t draw);
