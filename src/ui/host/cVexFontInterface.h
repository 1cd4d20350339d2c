#pragma once

// The two UI fonts, built from the font archive "data/fonts/fefonts.viv",
// which is read once at start-up and kept for the program's life.

#include <cstdint>

class cFont;

enum eFontMap : int32_t {
    kFontMapText = 0,
    kFontMapTitle = 1,
    kFontMapCount = 2,
};

struct tVexFontFileMapping {
    const char* name;      // the name movies use
    const char* fileName;  // without folder and extension
    float baseScaleX;
    float baseScaleY;
    float lineSpacing;
    float topOffset;
    bool permanentNormal;
    bool permanentOverlay;
};

class cVexFontInterface {
public:
    static constexpr const char* kArchivePath = "data/fonts/fefonts.viv";
    static const tVexFontFileMapping mFileMapping[kFontMapCount];

    explicit cVexFontInterface(bool overlay) : mOverlay(overlay) {}
    virtual ~cVexFontInterface();
    cVexFontInterface(const cVexFontInterface&) = delete;
    cVexFontInterface& operator=(const cVexFontInterface&) = delete;

    // Reads the archive into MEM2 (once; a second call keeps the first
    // image). A missing archive is reported and the UI goes without text.
    static void Init();
    // Frees the archive (tests and shutdown of a host machine).
    static void Purge();
    // Drops the pointer without freeing (the machine that held it ended).
    static void ForgetArchive();
    static bool IsArchiveLoaded() { return FontVivBuffer != nullptr; }
    // A font built from the archive with the table's base scale; null when
    // the archive or the entry is missing or the font image is refused.
    static cFont* GlobalLoadFont(eFontMap map);

    void LoadFont(eFontMap map);
    void LoadPermanentFonts();
    void PurgeFont(eFontMap map, bool force);
    void PurgeAllFonts(bool force);

    cFont* GetFont(const char* name) const;
    cFont* GetFont(eFontMap map) const { return mFonts[map]; }
    cFont* GetFirstActiveFont() const;
    int32_t GetNumActiveFonts() const;
    // 0 or 1 for the interface's own fonts, else 2.
    int32_t GetInterfaceFont(const cFont* font) const;
    static const tVexFontFileMapping& GetFontFileMapping(eFontMap map) { return mFileMapping[map]; }
    // The row of one of the interface's own fonts.
    const tVexFontFileMapping& GetFontFileMapping(const cFont* font) const;
    bool IsPermanent(eFontMap map) const;

private:
    static inline uint8_t* FontVivBuffer = nullptr;
    static inline uint32_t FontVivSize = 0;

    cFont* mFonts[kFontMapCount] = {nullptr, nullptr};
    bool mOverlay = false;
};
