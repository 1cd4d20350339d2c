#pragma once

// The credits list of the front end: fonts, sizes, spacing, the scroll area
// and speeds, read once from "data\be\creditsNTSC.txt" into a fixed table.
// A line naming a localisation key ("~KEY") whose text holds forced breaks
// ("\\") becomes one entry per displayed line.

#include <cstdint>

#include "core/string/VKString.h"

class cTextParser;

struct tCreditEntry {
    // As written between the quotes ("~KEY" keeps its "~").
    cVKString text;
    cVKString fontName;
    int32_t fontSize = 0;
    // 0 shows the whole text; n shows only its n-th line.
    int32_t lineToShow = 0;
    float lineSpacing = 0.0f;
};

class cCreditsManager {
public:
    static constexpr int32_t kMaxEntries = 675;
    static constexpr const char* kCreditsFile = "data\\be\\creditsNTSC.txt";
    static constexpr const char* kFontNames[2] = {"_VandelText", "_VandelTitle"};

    // Reads the credits file.
    cCreditsManager();
    // Reads `length` bytes of credits text instead of the file.
    cCreditsManager(const char* text, int32_t length);
    virtual ~cCreditsManager();
    cCreditsManager(const cCreditsManager&) = delete;
    cCreditsManager& operator=(const cCreditsManager&) = delete;

    void ParseCreditEntries();
    void ParseCreditText(const char* text, int32_t length);
    void ExtractSettings(cTextParser* parser);
    void ExtractCreditEntry(cTextParser* parser);
    void CleanCreditEntryVector();

    int32_t GetCount() const { return mCount; }
    // Null for an index outside the table.
    const tCreditEntry* GetEntry(int32_t index) const {
        return index >= 0 && index < mCount ? mEntries[index] : nullptr;
    }

    float mSpeedMinimum = 0.0f;
    float mSpeedMaximum = 0.0f;
    float mSpeedIncrement = 0.0f;
    int32_t mStartX = 0;
    int32_t mStartY = 0;
    int32_t mEndX = 0;
    int32_t mEndY = 0;

private:
    // False (entry dropped) once the table is full.
    bool Append(const tCreditEntry& entry);

    tCreditEntry* mEntries[kMaxEntries] = {};
    int32_t mCount = 0;
    bool mFullReported = false;
};
