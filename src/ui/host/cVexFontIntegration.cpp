/*
 * Serves the runtime's text callbacks: it picks a font for a requested string, builds the string
 * object on the heap of the current mode and deletes it after the runtime gives it back. The
 * callbacks are static and reach the fonts through VexHost(), so strings can be built only while a
 * host exists. A screen change first loads missing fonts, then switches string recording on or
 * off. While a string is in the shared track buffer, its release only marks it, and the flush of
 * the buffer deletes it.
 */
#include "ui/host/cVexFontIntegration.h"

#include <algorithm>

#include "core/hash/HashName.h"
#include "render/cFont.h"
#include "ui/host/cKVTVexString.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

// Loading screens whose strings outlive the screen until it is left.
constexpr const char* kTrackingScreens[] = {
    "loading/imageloader1",
    "screens/B05_ControllerAssignment/B05_ControllerAssignment",
    "screens/A10_TrialDescription/A10_TrialDescription",
    "screens/CS05_TipsLoading/CS05_TipsLoading",
};

bool IsTrackingScreen(const char* screen) {
    if (screen == nullptr) {
        return false;
    }
    const uint32_t hash = GetHashValue32(screen);
    return std::any_of(std::begin(kTrackingScreens), std::end(kTrackingScreens),
                       [hash](const char* name) { return GetHashValue32(name) == hash; });
}

cVexFontIntegration* HostFonts() {
    cVexIntegration* host = VexHost();
    return host != nullptr ? host->GetFontIntegration() : nullptr;
}

}  // namespace

cVexFontIntegration::cVexFontIntegration(bool overlay) : mInterface(overlay), mOverlay(overlay) {
    DisableTrackAllocate();
}

cVexFontIntegration::~cVexFontIntegration() {
    DisableTrackAllocate();
    mInterface.PurgeAllFonts(true);
}

void cVexFontIntegration::ApplyFontCallbacks(VexUserFunctions* functions) {
    functions->AllocateString = &AllocateString;
    functions->DeallocateString = &DeallocateString;
}

void* cVexFontIntegration::AllocateString(VexAllocateStringParameters* parameters) {
    cVexFontIntegration* fonts = HostFonts();
    if (fonts == nullptr || parameters == nullptr || fonts->mInterface.GetNumActiveFonts() == 0) {
        return nullptr;
    }
    cVexFontInterface& face = fonts->mInterface;
    cFont* font = parameters->fontName != nullptr ? face.GetFont(parameters->fontName) : nullptr;
    // An unknown name and a known name whose slot is empty both end here. At least one font is
    // active at this point, so the fallback is not null.
    if (font == nullptr) {
        font = face.GetFirstActiveFont();
    }
    // The row follows the font really used, not the one asked for, so spacing and offset also fit
    // a fallback font.
    const tVexFontFileMapping& row = face.GetFontFileMapping(font);
    auto* string = new (vexhost::HeapFlag(gOverlayMode))
        cKVTVexString(parameters, font, row.lineSpacing, row.topOffset, gOverlayMode);
    if (string == nullptr) {
        vexhost::OutOfMemory("UI string", sizeof(cKVTVexString));
    }
    if (TrackAllocates && AllocateTrackBuffer.size() < kMaxTrackedStrings) {
        AllocateTrackBuffer.push_back(string);
    }
    return string;
}

void cVexFontIntegration::DeallocateString(void* handle, unsigned int) {
    auto* string = static_cast<cKVTVexString*>(handle);
    if (string == nullptr) {
        return;
    }
    // The track buffer may still point to this string, so a recorded one is only marked here;
    // DisableTrackAllocate deletes it later by this mark.
    string->mReleased = true;
    if (std::find(AllocateTrackBuffer.begin(), AllocateTrackBuffer.end(), string) ==
        AllocateTrackBuffer.end()) {
        delete string;
    }
}

void cVexFontIntegration::ChangeScreen(const char* screen) {
    ApplyScreenFonts(screen);
    TestTrackAllocate(screen);
}

// The screen's name plays no part: a slot that is still empty is tried again on every screen
// change.
void cVexFontIntegration::ApplyScreenFonts(const char*) {
    for (int map = 0; map < kFontMapCount; ++map) {
        if (mInterface.GetFont(eFontMap(map)) == nullptr) {
            mInterface.LoadFont(eFontMap(map));
        }
    }
}

void cVexFontIntegration::TestTrackAllocate(const char* screen) {
    if (IsTrackingScreen(screen)) {
        TrackAllocates = true;
    } else {
        DisableTrackAllocate();
    }
}

void cVexFontIntegration::DisableTrackAllocate() {
    TrackAllocates = false;
    for (cKVTVexString* string : AllocateTrackBuffer) {
        // Strings the runtime still holds are left alone. Once the buffer is cleared,
        // DeallocateString no longer finds them there and deletes them at once.
        if (string->mReleased) {
            delete string;
        }
    }
    AllocateTrackBuffer.clear();
}

void cVexFontIntegration::ReallocateAllStrings() {
    VexDeallocateAllStrings();
}
