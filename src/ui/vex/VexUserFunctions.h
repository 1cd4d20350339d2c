#pragma once

// The table of host services the UI runtime calls: memory, files, drawing,
// text, sound and variables. The runtime owns none of these itself; the host
// (the front end) fills the table before the runtime's pools are created.
//
// Every slot is pointer-sized and the order is fixed. The runtime tests each
// slot before it calls it: an empty slot answers null, 0 or "no hit", so a host
// that leaves a service out gets a quiet no-op instead of a jump to address 0.

#include <cstddef>
#include <cstdint>

class VexCIH;
class VexFile;
class VexValue;
struct VexCXForm;
struct VexMatrix;
struct VexSavedInputRecord;
struct VexAllocateStringParameters;
struct VexSysClock;
template <class T>
class VexSharedPtr;

// How a drawing call takes part in masking (set by the display list).
enum VexMaskRenderOperation : int32_t {};

struct VexUserFunctions {
    VexUserFunctions();

    void* (*AllocateMemory)(size_t size);                                               // 0
    void (*FreeMemory)(void* p);                                                        // 1
    void (*FreeMemorySized)(void* p, size_t size);                                      // 2
    void (*Assert)(const char* expression, const char* file, unsigned int line);        // 3
    void (*SetBackgroundColour)(unsigned int colour);                                   // 4
    void (*DebugPrint)(const char* format, ...);                                        // 5
    void (*DebugAddSavedInput)(VexSavedInputRecord* record, int byteCount);             // 6
    void (*DebugSetScreenGrabPending)(const char* name);                                // 7
    void (*LoadAnimationFile)(const char* movieName, VexSharedPtr<VexFile> file);       // 8
    void (*FreeAnimation)(void* hostAnimation);                                         // 9
    void (*FreeConstantTable)(void* constImage);                                        // 10
    void (*LoadAnimationCompleted)(const char* movieName, const char* targetClipName);  // 11
    void (*Command)(const char* command, const char* argument);                         // 12
    // Variable loading answers with the reply text as a string value made
    // with the value factory, or null when nothing came back.
    VexValue* (*LoadVariables)(const char* url);                                        // 13
    VexValue* (*LoadVariablesNULL)();                                                   // 14
    void (*SetExternVariable)(const char* name, const char* value);                     // 15
    VexValue* (*GetExternVariable)(const char* name);                                   // 16
    void (*SendVariables)(const char* url, const char* target, const char* method,
                          const char* urlEncodedBody, int loadBack);                         // 17
    void* (*AllocateString)(VexAllocateStringParameters* parameters);                        // 18
    void (*DeallocateString)(void* handle, unsigned int flags);                              // 19
    void (*DrawString)(void* handle, VexMaskRenderOperation operation);                      // 20
    void* (*LoadSound)(void* hostAnimation, int characterIndex, const char* exportName);     // 21
    void (*FreeSound)(void* soundHandle);                                                    // 22
    void (*StartSound)(void* soundHandle, const char* linkageName);                          // 23
    void (*StartSoundStream)(void* handle, int value);                                       // 24
    void* (*LoadTexture)(void* hostAnimation, int characterIndex);                           // 25
    void (*FreeTexture)(void* textureHandle);                                                // 26
    void (*BindTexture)(void* hostAnimation, int characterIndex, void* textureHandle);       // 27
    void* (*LoadRenderingUnit)(void* hostAnimation, int characterIndex);                     // 28
    void (*FreeRenderingUnit)(void* unitHandle);                                             // 29
    void (*SetVertexMatrix)(VexMatrix* matrix);                                              // 30
    void (*SetColourTransform)(VexCXForm* transform);                                        // 31
    void (*DrawRenderingUnit)(void* unitHandle, VexMaskRenderOperation operation);           // 32
    void (*CustomControlRender)(char* name, char* parameters, void* clip, const char* url);  // 33
    void (*CustomControlUpdate)(void* clip);                                                 // 34
    int (*ShapeHitTest)(VexCIH* clip, float x, float y);                                     // 35
    void (*GetRealTimeClock)(VexSysClock* out, bool first);                                  // 36
    int (*GetBytesTotal)(const char* name, int kind);                                        // 37
    int (*GetBytesLoaded)(const char* name, int kind);                                       // 38
    void (*UninitializedVarAccess)(const char* name);                                        // 39
    float (*GetStageHeight)();                                                               // 40
    float (*GetStageWidth)();                                                                // 41
    void* Reserved;                                                                          // 42
};

// One slot per host service, 43 in all.
constexpr int kVexUserFunctionSlots = 43;
static_assert(sizeof(VexUserFunctions) == kVexUserFunctionSlots * sizeof(void*));

extern VexUserFunctions gVexFuncs;

// The default of slot 2: a sized free that forwards to slot 1.
void _passthruToMemFree(void* p, size_t size);

// Puts the runtime's defaults into the slots the host may leave empty (slot 2).
// Called when the runtime's memory starts.
void VexFillDefaultHostSlots(VexUserFunctions& table);

// Calls a slot that may be empty: an empty slot answers `emptyAnswer`.
template <class Result, class... Parameters, class... Arguments>
Result VexHostCall(Result (*slot)(Parameters...), Result emptyAnswer, Arguments&&... arguments) {
    if (slot == nullptr) {
        return emptyAnswer;
    }
    return slot(static_cast<Arguments&&>(arguments)...);
}

// The same for slots without a result.
template <class... Parameters, class... Arguments>
void VexHostCall(void (*slot)(Parameters...), Arguments&&... arguments) {
    if (slot != nullptr) {
        slot(static_cast<Arguments&&>(arguments)...);
    }
}
