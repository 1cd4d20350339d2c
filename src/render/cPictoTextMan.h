#pragma once

// The registry of named pictures that pictogram texts show between their
// words (controller buttons and the like), and the factory of those texts.
// The application owns the one manager.

#include <cstdint>

#include "core/math/Vector2.h"

class cFont;
class cPictoText;

// One registered picture.
class cPicto {
public:
    // A negative width or height takes the texture's own; other values keep
    // their low 16 bits.
    void Init(unsigned int nameHash, int textureId, int width, int height);
    void DeInit() { nameHash = 0; }
    void Lock() { lockCount += 1; }
    void Unlock() { lockCount -= 1; }
    bool InUse() const { return nameHash != 0; }

    uint32_t nameHash = 0;  // 0: a free record
    int32_t textureId = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t lockCount = 0;
};

class cPictoTextMan {
public:
    static constexpr int kPictos = 32;

    cPictoTextMan() = default;
    // Releases nothing: the textures belong to whoever registered them.
    ~cPictoTextMan() = default;
    cPictoTextMan(const cPictoTextMan&) = delete;
    cPictoTextMan& operator=(const cPictoTextMan&) = delete;

    // Takes the first free record; with all of them in use nothing happens.
    // A name registered twice finds the earlier record.
    void RegisterPicto(const char* name, int textureId, int width, int height);
    // Frees the record of that texture, whatever its lock count; an id not
    // registered does nothing.
    void UnregisterPicto(int textureId);
    cPicto* FindPicto(const char* name);
    cPicto* FindPicto(int textureId);
    // Null when no picture has that name.
    cPicto* LockPicto(const char* name);
    void UnlockPicto(const cPicto* picto);
    // Owned by the caller, who deletes it.
    cPictoText* CreatePictoText(const char16_t* text, cFont* font, const t2Vector& size);

    int RegisteredCount() const;

private:
    cPicto mPictos[kPictos];
};
