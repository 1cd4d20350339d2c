#pragma once

// The runtime's text callbacks: which font a text field gets, the string
// objects' heap, and the deferred deletion of the strings of a few loading
// screens (recorded while one of them is shown, deleted when it goes).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/host/cVexFontInterface.h"

class cKVTVexString;
struct VexAllocateStringParameters;
struct VexUserFunctions;

class cVexFontIntegration {
public:
    static constexpr size_t kMaxTrackedStrings = 32;

    explicit cVexFontIntegration(bool overlay);
    virtual ~cVexFontIntegration();
    cVexFontIntegration(const cVexFontIntegration&) = delete;
    cVexFontIntegration& operator=(const cVexFontIntegration&) = delete;

    void Initialize() { mInterface.LoadPermanentFonts(); }
    void DeInit() { mInterface.PurgeAllFonts(true); }
    static void ApplyFontCallbacks(VexUserFunctions* functions);

    // Null without a font.
    static void* AllocateString(VexAllocateStringParameters* parameters);
    static void DeallocateString(void* string, unsigned int flags);

    void ChangeScreen(const char* screen);
    void ApplyScreenFonts(const char* screen);
    static void TestTrackAllocate(const char* screen);
    static void DisableTrackAllocate();
    // After a language change: the runtime gives every text back and asks
    // for new ones, so "~" keys are looked up again.
    static void ReallocateAllStrings();

    cVexFontInterface& Interface() { return mInterface; }

    static inline bool gOverlayMode = false;
    static inline bool TrackAllocates = false;
    // At most 32 strings are recorded; later ones are not and are deleted
    // as usual.
    static inline std::vector<cKVTVexString*> AllocateTrackBuffer;

private:
    cVexFontInterface mInterface;
    bool mOverlay = false;
};
