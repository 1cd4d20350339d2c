/*
 * Fills the table of predefined names and keeps one shared string value per interned text. The
 * pool is a hash table whose chains run through each string's mLink. GetFromPool finds or creates
 * a string and takes one count on it, RemoveFromPool gives one back, and the last one unlinks the
 * string. Initialize has to run before the other calls, and Teardown drops whatever is still
 * interned.
 */
#include "ui/vex/StringPool.h"

#include <cstring>

#include "ui/vex/VexMemory.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

// A name's position is its code, so index 33 must remain "Array" for kStringArray. Inserting a
// name shifts every later code, and one too few would leave a null at the end without a compile
// error.
const char* const kVexPredefinedNames[kStringCodeCount] = {
    "__proto__",
    "_alpha",
    "_currentframe",
    "_down",
    "_droptarget",
    "_focusrect",
    "_framesloaded",
    "_global",
    "_height",
    "_highquality",
    "_left",
    "_name",
    "_quality",
    "_right",
    "_rotation",
    "_soundbuftime",
    "_target",
    "_totalframes",
    "_type",
    "_up",
    "_url",
    "_visible",
    "_width",
    "_x",
    "_xmouse",
    "_xscale",
    "_y",
    "_ymouse",
    "_yscale",
    "aa",
    "ab",
    "abs",
    "acos",
    "Array",
    "asin",
    "atan",
    "atan2",
    "ba",
    "bb",
    "boolean",
    "ceil",
    "center",
    "charAt",
    "charCodeAt",
    "Color",
    "concat",
    "contentType",
    "controller",
    "cos",
    "Date",
    "Error",
    "exp",
    "false",
    "floor",
    "fromCharCode",
    "function",
    "fXAxisValue",
    "fYAxisValue",
    "ga",
    "gb",
    "getBytesLoaded",
    "getBytesTotal",
    "getDate",
    "getDay",
    "getFullYear",
    "getHours",
    "getMilliseconds",
    "getMinutes",
    "getMonth",
    "getRGB",
    "getSeconds",
    "getTime",
    "getTimezoneOffset",
    "getTransform",
    "getUTCDate",
    "getUTCDay",
    "getUTCFullYear",
    "getUTCHours",
    "getUTCMilliseconds",
    "getUTCMinutes",
    "getUTCMonth",
    "getUTCSeconds",
    "getYear",
    "indexOf",
    "join",
    "lastIndexOf",
    "left",
    "length",
    "load",
    "loaded",
    "LoadVars",
    "log",
    "max",
    "min",
    "movieclip",
    "NodeName",
    "NodeValue",
    "none",
    "null",
    "number",
    "object",
    "onData",
    "onDragOut",
    "onDragOver",
    "onEnterFrame",
    "onKeyDown",
    "onKeyUp",
    "onLoad",
    "onMouseDown",
    "onMouseMove",
    "onMouseUp",
    "onMouseWheel",
    "onPress",
    "onRelease",
    "onReleaseOutside",
    "onRollOut",
    "onRollOver",
    "onUnload",
    "pop",
    "pow",
    "prototype",
    "push",
    "ra",
    "random",
    "rb",
    "reverse",
    "right",
    "round",
    "send",
    "sendAndLoad",
    "setDate",
    "setFullYear",
    "setHours",
    "setMilliseconds",
    "setMinutes",
    "setMonth",
    "setRGB",
    "setSeconds",
    "setTime",
    "setTransform",
    "setUTCDate",
    "setUTCFullYear",
    "setUTCHours",
    "setUTCMilliseconds",
    "setUTCMinutes",
    "setUTCMonth",
    "setUTCSeconds",
    "setYear",
    "shift",
    "sin",
    "slice",
    "sort",
    "sortOn",
    "Sound",
    "splice",
    "split",
    "sqrt",
    "string",
    "substr",
    "substring",
    "super",
    "tan",
    "target",
    "TextFormat",
    "this",
    "toLowerCase",
    "toString",
    "toUpperCase",
    "true",
    "undefined",
    "undefKey",
    "unshift",
    "UTC",
    "xMax",
    "xMin",
    "XML",
    "yMax",
    "yMin",
};

JXStringC StringPool::saConstant[kStringCodeCount];
VexString** StringPool::spPool = nullptr;
long StringPool::spPoolSize = 0;
VexString* StringPool::spFirstFree = nullptr;

void StringPool::Initialize(long poolSize) {
    for (int i = 0; i < kStringCodeCount; ++i) {
        if (!saConstant[i].IsValid()) {
            saConstant[i].Validate();
        }
        saConstant[i] = kVexPredefinedNames[i];
        saConstant[i].CalculateHashValue();
    }
    // Any earlier table pointer is overwritten here, so Teardown has to come before a second
    // Initialize.
    spPoolSize = 0;
    spPool = nullptr;
    if (poolSize > 0) {
        // The size is set only once the table exists, so a size above zero implies a usable table;
        // the other methods test the size alone.
        spPool = static_cast<VexString**>(VexNonGCAlloc(size_t(poolSize) * sizeof(VexString*)));
        if (spPool != nullptr) {
            spPoolSize = poolSize;
            for (long i = 0; i < poolSize; ++i) {
                spPool[i] = nullptr;
            }
        }
    }
}

// Null text counts as the empty string. The result is null when there is no table or no string
// could be created; otherwise the caller owes one RemoveFromPool.
VexString* StringPool::GetFromPool(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const uint16_t hash = JXStringC::CalculateHashValue(text);
    if (spPoolSize <= 0) {
        return nullptr;
    }
    // With 256 buckets, a hash of 1000 selects bucket 232.
    VexString** bucket = &spPool[hash % spPoolSize];
    for (VexString* string = *bucket; string != nullptr; string = string->mLink) {
        if (string->GetString().GetHashValue() == hash && string->GetString() == text) {
            // A count at the maximum is left there, since RemoveFromPool no longer lowers it
            // either.
            if (string->getGCRoot() != VexValue::kMaxGCRoot) {
                string->incGCRoot();
            }
            return string;
        }
    }
    VexString* string = VexString::Create(text);
    if (string == nullptr) {
        return nullptr;
    }
    // The lookup above compares stored hashes, so this one must be computed before the string
    // joins a chain.
    string->GetString().CalculateHashValue();
    string->mLink = *bucket;
    *bucket = string;
    // This reference belongs to the pool, once per string however many callers share it; the root
    // count of 1 is the caller's.
    string->AddRef();
    string->setGCRoot(1);
    return string;
}

void StringPool::RemoveFromPool(VexString* string) {
    if (string == nullptr) {
        return;
    }
    const int count = string->getGCRoot();
    if (count == VexValue::kMaxGCRoot) {
        return;  // saturated strings stay interned for good
    }
    string->decGCRoot();
    // The count was read before the decrement, so 1 means the last use has gone, while 3 has
    // become 2 and the string stays interned. The size test also keeps the modulo below from
    // dividing by zero.
    if (count != 1 || spPoolSize <= 0) {
        return;
    }
    // Walks the pointers that lead to each string, so the bucket head and a later entry are
    // unlinked the same way. An interned text must not change, or its hash would lead to another
    // chain.
    VexString** link = &spPool[string->GetString().UpdateHashValue() % spPoolSize];
    while (*link != nullptr && *link != string) {
        link = &(*link)->mLink;
    }
    if (*link == string) {
        *link = string->mLink;
        string->mLink = nullptr;
    }
    // Gives up the pool's reference, after unlinking because the string may not outlive it.
    string->Release();
}

// This list also runs through mLink, so a string must not be on it and in a bucket at once. Its
// strings are deleted outright, whatever their counts.
void StringPool::ClearTemporaryPool() {
    while (spFirstFree != nullptr) {
        VexString* string = spFirstFree;
        spFirstFree = string->mLink;
        string->DestroyGCPointers();
        delete string;
    }
}

void StringPool::Teardown() {
    for (long i = 0; i < spPoolSize; ++i) {
        VexString* string = spPool[i];
        if (string == nullptr) {
            continue;
        }
        spPool[i] = nullptr;
        while (string != nullptr) {
            // Read before the release, after which the string may be gone.
            VexString* next = string->mLink;
            string->mLink = nullptr;
            // Drops all remaining counts, including saturated ones that RemoveFromPool would keep.
            string->setGCRoot(0);
            string->Release();
            string = next;
        }
        // Done after each filled bucket, so values waiting for release do not pile up across the
        // whole table.
        if (gpValuesToRelease != nullptr) {
            gpValuesToRelease->ReleaseValues();
        }
    }
    // Needs the size the table was allocated with, so the size is reset only afterwards.
    VexNonGCFree(spPool, size_t(spPoolSize) * sizeof(VexString*));
    spPool = nullptr;
    spPoolSize = 0;
    for (JXStringC& constant : saConstant) {
        constant.Clear();
    }
}
