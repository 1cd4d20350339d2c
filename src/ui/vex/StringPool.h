#pragma once

// The 178 predefined script names, addressed by StringCode, and the interning
// of script string values: equal constant texts share one value whose intern
// count lives in the value's GC-root field (saturating at 63 for good).

#include "ui/vex/JXStringC.h"

class VexString;

enum StringCode : int {
    kStringProto = 0,
    kStringGlobal = 7,
    kStringArray = 33,
    kStringColor = 44,
    kStringDate = 49,
    kStringError = 50,
    kStringFalse = 52,
    kStringLoadVars = 90,
    kStringMovieclip = 94,
    kStringObject = 100,
    kStringPrototype = 120,
    kStringSound = 153,
    kStringString = 157,
    kStringTextFormat = 163,
    kStringThis = 164,
    kStringTrue = 168,
    kStringUndefined = 169,
    kStringXML = 175,
    kStringCodeCount = 178,
};

class StringPool {
public:
    static void Initialize(long poolSize);
    static JXStringC* GetString(StringCode code) { return &saConstant[code]; }
    static VexString* GetFromPool(const char* text);
    static void RemoveFromPool(VexString* string);
    static void ClearTemporaryPool();
    static void Teardown();

    static JXStringC saConstant[kStringCodeCount];
    static VexString** spPool;
    static long spPoolSize;
    static VexString* spFirstFree;
};

// The names in StringCode order.
extern const char* const kVexPredefinedNames[kStringCodeCount];
