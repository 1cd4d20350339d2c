#include "effects/cFXLoader.h"

#include <cstring>
#include <string>

#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"

const tFXShapeName gFXShape[kFXNamedSlots] = {
    {"part", GM_TEXLOCK_NONE}, {"miss", GM_TEXLOCK_NONE}, {"cell", GM_TEXLOCK_NONE},
    {"glit", GM_TEXLOCK_NONE}, {"sblb", GM_TEXLOCK_NONE}, {"ft02", GM_TEXLOCK_NONE},
    {"spry", GM_TEXLOCK_NONE}, {"blha", GM_TEXLOCK_NONE}, {"bsha", GM_TEXLOCK_NONE},
    {"gcha", GM_TEXLOCK_NONE}, {"orha", GM_TEXLOCK_NONE}, {"rdha", GM_TEXLOCK_NONE},
    {"whha", GM_TEXLOCK_NONE}, {"beam", GM_TEXLOCK_NONE}, {"xgf0", GM_TEXLOCK_NONE},
    {"clac", GM_TEXLOCK_NONE}, {"clba", GM_TEXLOCK_NONE}, {"clbo", GM_TEXLOCK_NONE},
    {"cllo", GM_TEXLOCK_NONE}, {"clpo", GM_TEXLOCK_NONE}, {"clte", GM_TEXLOCK_NONE},
    {"cltr", GM_TEXLOCK_NONE}, {"clya", GM_TEXLOCK_NONE}, {"fifl", GM_TEXLOCK_NONE},
    {"fito", GM_TEXLOCK_NONE}, {"fipa", GM_TEXLOCK_NONE}, {"fima", GM_TEXLOCK_NONE},
    {"sup1", GM_TEXLOCK_NONE}, {"sup2", GM_TEXLOCK_NONE}, {"spot", GM_TEXLOCK_NONE},
    {"spob", GM_TEXLOCK_NONE}, {"coch", GM_TEXLOCK_NONE}, {"expa", GM_TEXLOCK_NONE},
    {"kpof", GM_TEXLOCK_NONE}, {"kpsu", GM_TEXLOCK_NONE}, {"mfx1", GM_TEXLOCK_NONE},
    {"mfx2", GM_TEXLOCK_NONE}, {"sust", GM_TEXLOCK_NONE}, {"hud1", GM_TEXLOCK_NONE},
    {"hud2", GM_TEXLOCK_NONE},
};

uint32_t cFXLoader::sReferenceCount = 0;
cFXLoader* cFXLoader::sFXLoader = nullptr;

namespace {

constexpr int kFileFlags = 0x4100;  // MEM2, from the top of the heap
constexpr int kMissSlot = 1;
constexpr int kCutNameLength = 4;

// One effect shape file as loaded; a missing or unreadable one holds no
// entries.
struct tLoadedFile {
    const char* name = nullptr;
    void* buffer = nullptr;
    int size = 0;
    KilnShape::ShapeFile file{nullptr, 0};

    const unsigned char* bytes() const { return static_cast<const unsigned char*>(buffer); }
    // The entry's shape when its bytes lie inside the file.
    bool shapeOf(int offset, int length, KilnShape::Shape* shape) const {
        if (offset < 0 || length <= 0 || offset > size || length > size - offset) {
            return false;
        }
        *shape = KilnShape::Shape::InImage(bytes() + offset, length);
        return true;
    }
};

void LoadFile(const qz::core::Big* archive, tLoadedFile& loaded) {
    uint32_t size = 0;
    if (archive == nullptr ||
        !FileLoad_Uncompress(&loaded.buffer, loaded.name, &size, archive, kFileFlags) ||
        loaded.buffer == nullptr || size > INT32_MAX) {
        HOSTReportProblem("effect textures: %s is missing or unreadable; its slots bind nothing",
                          loaded.name);
        delete[] static_cast<uint8_t*>(loaded.buffer);
        loaded.buffer = nullptr;
        return;
    }
    loaded.size = static_cast<int>(size);
    loaded.file = KilnShape::ShapeFile(loaded.buffer, loaded.size);
}

int AddTexture(const KilnShape::Shape& shape, const char* name, eGMTexLockType lock) {
    return TheGraphicsMan->AddTexture(&shape, name, lock, true, -1);
}

}  // namespace

void cFXLoader::Init(const qz::core::Big* textureArchive) {
    if (sReferenceCount == 0) {
        sFXLoader = new cFXLoader(textureArchive);
    }
    ++sReferenceCount;
}

cFXLoader::cFXLoader(const qz::core::Big* textureArchive) {
    if (TheGraphicsMan == nullptr) {
        return;
    }
    tLoadedFile files[3];
    files[0].name = "particle.gsh";
    files[1].name = "effects.gsh";
    files[2].name = "dbgfx.gsh";
    for (tLoadedFile& file : files) {
        LoadFile(textureArchive, file);
    }
    tLoadedFile& particles = files[0];

    std::string fallbacks;
    for (int slot = 0; slot < kFXNamedSlots; ++slot) {
        const tFXShapeName& named = gFXShape[slot];
        bool bound = false;
        for (const tLoadedFile& file : files) {
            const int count = file.buffer != nullptr ? file.file.GetEntryCount() : 0;
            for (int i = 0; i < count && !bound; ++i) {
                int offset = 0;
                int length = 0;
                const char* name = nullptr;
                file.file.GetEntry(i, offset, length, name);
                if (name == nullptr) {
                    break;
                }
                KilnShape::Shape shape;
                if (std::strcmp(name, named.name) == 0 && file.shapeOf(offset, length, &shape)) {
                    TheGraphicsMan->setEffectTexMap(slot, AddTexture(shape, named.name, named.lock),
                                                    false);
                    bound = true;
                }
            }
            if (bound) {
                break;
            }
        }
        if (!bound) {
            TheGraphicsMan->setEffectTexMap(slot, TheGraphicsMan->getEffectTexMap(kMissSlot), true);
            fallbacks += fallbacks.empty() ? "" : " ";
            fallbacks += named.name;
        }
    }
    if (!fallbacks.empty()) {
        HOSTReportProblem("effect textures: no %s in the effect files; they show \"miss\"",
                          fallbacks.c_str());
    }

    const int count = particles.buffer != nullptr ? particles.file.GetEntryCount() : 0;
    const int room = cGraphicsManCore<cNGCGraphicsMan>::kEffectTextures - kFXParticleSlots;
    if (count > room) {
        HOSTReportProblem(
            "effect textures: particle.gsh has %d entries; entries from %d on bind "
            "nothing",
            count, room);
    }
    for (int i = 0; i < count && i < room; ++i) {
        int offset = 0;
        int length = 0;
        const char* entryName = nullptr;
        particles.file.GetEntry(i, offset, length, entryName);
        char name[32] = {};
        VKSHAPE_name(particles.file, i, name, kCutNameLength);
        int shared = -1;
        for (int slot = 0; slot < kFXNamedSlots && shared < 0; ++slot) {
            if (std::strcmp(name, gFXShape[slot].name) == 0) {
                shared = slot;
            }
        }
        const int slot = kFXParticleSlots + i;
        if (shared >= 0) {
            TheGraphicsMan->setEffectTexMap(slot, TheGraphicsMan->getEffectTexMap(shared), true);
            continue;
        }
        KilnShape::Shape shape;
        const int id = particles.shapeOf(offset, length, &shape)
                           ? AddTexture(shape, name, GM_TEXLOCK_NONE)
                           : -1;
        TheGraphicsMan->setEffectTexMap(slot, id, false);
    }

    // The textures hold their own copies: the files go.
    for (tLoadedFile& file : files) {
        delete[] static_cast<uint8_t*>(file.buffer);
        file.buffer = nullptr;
    }
}
