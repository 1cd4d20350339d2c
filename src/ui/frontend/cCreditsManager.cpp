/*
 * Turns the credits text into a table of heap-allocated entries that the manager owns. Both
 * constructors end in ParseCreditText, which reads seven settings and then records of font index,
 * size, spacing and quoted text; values are known only by position, so the reading order is the
 * file format. Key texts are looked up in cLocalization during parsing, so its locale file must be
 * loaded before the manager is built for multi-line texts to be split.
 */
#include "ui/frontend/cCreditsManager.h"

#include <new>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "core/string/TextParser.h"
#include "rvl/hostreport.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"

namespace {

// A forced line break in a localised text: two backslashes.
constexpr char16_t kBreakUnit = u'\\';

}  // namespace

cCreditsManager::cCreditsManager() {
    ParseCreditEntries();
}

cCreditsManager::cCreditsManager(const char* text, int32_t length) {
    ParseCreditText(text, length);
}

cCreditsManager::~cCreditsManager() {
    CleanCreditEntryVector();
}

void cCreditsManager::ParseCreditEntries() {
    uint32_t size = 0;
    auto* text =
        static_cast<char*>(cVKFileSystem::Load(kCreditsFile, &size, Memory::kAllocMem2, false));
    if (text == nullptr) {
        HOSTReportProblem("cCreditsManager: cannot read %s; the credits are empty", kCreditsFile);
        size = 0;
    }
    // Capped because a larger size would turn negative as an int32_t.
    const int32_t length = size > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
    ParseCreditText(text, text != nullptr ? length : 0);
    delete[] text;
}

// Adds to the entries already in the table; CleanCreditEntryVector has to run first for a fresh
// list.
void cCreditsManager::ParseCreditText(const char* text, int32_t length) {
    cTextParser parser;
    parser.Init(text, text != nullptr ? length : 0);
    ExtractSettings(&parser);
    // Reads on to the end of the text even when the table is full; Append then drops each further
    // entry but reports it only once.
    while (!parser.mEndOfText) {
        ExtractCreditEntry(&parser);
    }
}

void cCreditsManager::ExtractSettings(cTextParser* parser) {
    mStartX = parser->GetInteger();
    mStartY = parser->GetInteger();
    mEndX = parser->GetInteger();
    mEndY = parser->GetInteger();
    mSpeedMinimum = parser->GetFloat();
    mSpeedMaximum = parser->GetFloat();
    mSpeedIncrement = parser->GetFloat();
}

bool cCreditsManager::Append(const tCreditEntry& entry) {
    if (mCount >= kMaxEntries) {
        if (!mFullReported) {
            HOSTReportProblem("cCreditsManager: more than %d credit lines; the rest are left out",
                              static_cast<int>(kMaxEntries));
            mFullReported = true;
        }
        return false;
    }
    auto* stored = new (Memory::kAllocMem2) tCreditEntry(entry);
    if (stored == nullptr) {
        return false;
    }
    // Counted only after the allocation succeeded, so every slot below mCount holds an entry.
    mEntries[mCount++] = stored;
    return true;
}

void cCreditsManager::ExtractCreditEntry(cTextParser* parser) {
    int32_t fontIndex = parser->GetInteger();
    const int32_t fontSize = parser->GetInteger();
    const float lineSpacing = parser->GetFloat();
    const char* text = parser->GetTokenStripQuotes();
    // Tested after all four values are read, so a skipped record still leaves the parser at the
    // start of the next one.
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    // Only two fonts exist; any other index is the body font.
    if (fontIndex != 0 && fontIndex != 1) {
        fontIndex = 0;
    }
    tCreditEntry entry;
    entry.text = text;
    entry.fontName = kFontNames[fontIndex];
    entry.fontSize = fontSize;
    entry.lineSpacing = lineSpacing;
    entry.lineToShow = 0;
    if (!Append(entry)) {
        return;
    }
    if (text[0] != '~') {
        return;
    }
    const cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    const char16_t* localized =
        localization != nullptr ? localization->GetStringByName(text, true) : nullptr;
    if (localized == nullptr) {
        return;
    }
    // Stays valid while more entries are appended, since the table holds pointers and the entries
    // themselves do not move.
    tCreditEntry* first = mEntries[mCount - 1];
    int32_t line = 1;
    for (const char16_t* unit = localized; *unit != 0; ++unit) {
        // Reading `unit[1]` stays in bounds: `unit[0]` is not the terminator, so at worst this is.
        if (unit[0] != kBreakUnit || unit[1] != kBreakUnit) {
            continue;
        }
        first->lineToShow = 1;
        entry.lineToShow = ++line;
        if (!Append(entry)) {
            return;
        }
        // Steps over the second backslash, so three in a row count as one break and four as two.
        ++unit;
    }
}

void cCreditsManager::CleanCreditEntryVector() {
    for (int32_t i = 0; i < mCount; ++i) {
        delete mEntries[i];
        mEntries[i] = nullptr;
    }
    // With the count at zero and the slots nulled, a repeated call, such as the destructor's,
    // deletes nothing twice.
    mCount = 0;
}
