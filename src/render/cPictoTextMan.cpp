#include "render/cPictoTextMan.h"

#include "core/hash/HashName.h"
#include "render/cPictoText.h"
#include "render/ngc_graphics_man.h"

void cPicto::Init(unsigned int hash, int id, int w, int h) {
    nameHash = hash;
    textureId = id;
    // Without a graphics manager there is no texture to ask: size 0.
    const cNGCGraphicsMan* man = TheGraphicsMan;
    width = w >= 0           ? static_cast<int32_t>(static_cast<uint32_t>(w) & 0xFFFFu)
            : man != nullptr ? static_cast<int32_t>(man->GetTextureWidth(id))
                             : 0;
    height = h >= 0           ? static_cast<int32_t>(static_cast<uint32_t>(h) & 0xFFFFu)
             : man != nullptr ? static_cast<int32_t>(man->GetTextureHeight(id))
                              : 0;
    lockCount = 0;
}

void cPictoTextMan::RegisterPicto(const char* name, int textureId, int width, int height) {
    if (name == nullptr) {
        return;
    }
    for (cPicto& picto : mPictos) {
        if (!picto.InUse()) {
            picto.Init(GetHashValue32(name), textureId, width, height);
            return;
        }
    }
}

void cPictoTextMan::UnregisterPicto(int textureId) {
    if (cPicto* picto = FindPicto(textureId); picto != nullptr) {
        picto->DeInit();
    }
}

cPicto* cPictoTextMan::FindPicto(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const uint32_t hash = GetHashValue32(name);
    for (cPicto& picto : mPictos) {
        if (picto.InUse() && picto.nameHash == hash) {
            return &picto;
        }
    }
    return nullptr;
}

cPicto* cPictoTextMan::FindPicto(int textureId) {
    for (cPicto& picto : mPictos) {
        if (picto.InUse() && picto.textureId == textureId) {
            return &picto;
        }
    }
    return nullptr;
}

cPicto* cPictoTextMan::LockPicto(const char* name) {
    cPicto* picto = FindPicto(name);
    if (picto != nullptr) {
        picto->Lock();
    }
    return picto;
}

void cPictoTextMan::UnlockPicto(const cPicto* picto) {
    for (cPicto& record : mPictos) {
        if (&record == picto) {
            record.Unlock();
            return;
        }
    }
}

cPictoText* cPictoTextMan::CreatePictoText(const char16_t* text, cFont* font,
                                           const t2Vector& size) {
    return new cPictoText(this, text, font, size);
}

int cPictoTextMan::RegisteredCount() const {
    int count = 0;
    for (const cPicto& picto : mPictos) {
        count += picto.InUse() ? 1 : 0;
    }
    return count;
}
