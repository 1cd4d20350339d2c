#pragma once

// The game-drawn controls of the UI movies, owned by the UI host: the 3D
// dancer of the character screens and the two colour-picker triangles. The
// host's drawing callback finds a marked shape's control here; the
// character natives reach the controls through get3DControl and
// getColorPickerControl.

#include <cstdint>

#include "core/string/VKString.h"

class cFECharacterControls;
class cVexCustomControl;
class cVex3DCharacterCustomControl;
class VexColorPickerCustomControl;

class cVexCustomControlIntegration {
public:
    static constexpr int32_t kGrowthStep = 16;

    // Builds the dancer (id 0) and the two pickers (ids 0, 1) in the host's
    // arena: MEM2 in overlay mode.
    explicit cVexCustomControlIntegration(bool overlay);
    virtual ~cVexCustomControlIntegration();
    cVexCustomControlIntegration(const cVexCustomControlIntegration&) = delete;
    cVexCustomControlIntegration& operator=(const cVexCustomControlIntegration&) = delete;

    // The first control of that type name whose MatchControl accepts the
    // arguments; null when none.
    cVexCustomControl* FindCustomControl(const char* type, const char* instance,
                                         const char* query) const;
    cVex3DCharacterCustomControl* get3DControl() const;
    // Picker 0 or 1; null for any other index.
    VexColorPickerCustomControl* getColorPickerControl(int index) const;
    void Update(unsigned int milliseconds);

    int32_t GetControlCount() const { return mCount; }
    cVexCustomControl* GetControl(int32_t index) const {
        return index >= 0 && index < mCount ? mControls[index] : nullptr;
    }

    // Reads the query pair starting at `query` into key and value (both
    // emptied first). Answers where the next pair starts (after the "&",
    // or the terminating NUL for the last pair), or null when the pair has
    // no "=" (or there is no query).
    static const char* urlDecode(const char* query, cVKString& key, cVKString& value);

private:
    void Add(cVexCustomControl* control);

    cVexCustomControl** mControls = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    bool mOverlay = false;
    // The character natives' way to these controls while they live.
    cFECharacterControls* mNativesLink = nullptr;
};
