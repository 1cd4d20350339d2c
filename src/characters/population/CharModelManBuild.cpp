// The character-model build: every requested slot's model assembled from the
// cached parts, its cloths filled, its textures (each with an 8-bit
// luminance companion) registered and its body-part palettes recoloured,
// then the model compiled. In the front end it runs on a thread of its own.

#include <algorithm>
#include <cstring>

#include "characters/model/AnimModel.h"
#include "characters/population/CharModelMan.h"
#include "characters/population/CharPaletteRecolour.h"
#include "characters/population/FEFastLoad.h"
#include "core/files/ByteOrder.h"
#include "core/memory/MemorySystem.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Converter.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"

namespace Population {

OSThread cCharModelMan::m_resolveAnimThread{};
uint8_t* cCharModelMan::m_resolveAnimThreadStack = nullptr;

namespace {

constexpr int kLibraryFlags = 256;
constexpr int kLuminance8 = 17;
constexpr int kStackFlags = 0x500;
constexpr int kTextureFileFlags = 0x4500;
constexpr int kTextureExpandFlags = 0x4100;
constexpr size_t kDevicePrefix = 4;  // "big:"

struct tTexRecord {
    int32_t key = 0;
    KilnShape::Shape shape;
    bool skipMipmaps = true;
    bool owned = false;
};

tTexRecord TexRecords[cCharModelMan::kTexRecords];

void InitTexRecord() {
    for (tTexRecord& record : TexRecords) {
        if (record.owned && record.shape) {
            record.shape.Destroy();
        }
        record = tTexRecord{};
    }
}

tTexRecord* GetNewTexRecord(int32_t key) {
    for (tTexRecord& record : TexRecords) {
        if (record.key == 0) {
            record.key = key;
            return &record;
        }
    }
    return nullptr;
}

int32_t Word(const char* four) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && four[i] != '\0'; ++i) {
        bytes[i] = static_cast<uint8_t>(four[i]);
    }
    return static_cast<int32_t>(JX::Endian::big_get(bytes, 4));
}

// The whole file from the front-end preloader or the disc, expanded when it
// is Zindle data; null when it cannot be had.
uint8_t* loadAndDecompressTexture(const char* name, uint32_t& size) {
    size = 0;
    uint8_t* data = nullptr;
    int preloaded = 0;
    if (FEFastLoad::instance() != nullptr) {
        data = static_cast<uint8_t*>(FEFastLoad::instance()->getData(name, preloaded));
        size = static_cast<uint32_t>(preloaded);
    }
    if (data == nullptr) {
        data = static_cast<uint8_t*>(cVKFileSystem::Load(name, &size, kTextureFileFlags, false));
    }
    return ExpandCharFile(data, size, kTextureExpandFlags);
}

// Entry 0 of a shape file image, or a null shape.
KilnShape::Shape FirstShape(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size > INT32_MAX) {
        return {};
    }
    const KilnShape::ShapeFile file(data, static_cast<int>(size));
    int offset = 0;
    int length = 0;
    const char* name = nullptr;
    if (file.GetEntryCount() < 1) {
        return {};
    }
    file.GetEntry(0, offset, length, name);
    if (length <= 0) {
        return {};
    }
    return KilnShape::Shape::InImage(data + offset, length);
}

// An 8 × 8 luminance texture of zeros.
KilnShape::Shape BlankCompanion() {
    KilnShape::CreateStruct request(8, 8, 8, 1);
    request.elementMask = KilnShape::kKindTexture;
    request.texelType = kLuminance8;
    KilnShape::Shape shape = KilnShape::Shape::Create(request, kLibraryFlags);
    if (shape) {
        const KilnShape::TextureElement texture = shape.GetTexture();
        if (texture && texture.GetData() != nullptr && texture.GetDataSize() > 0) {
            std::memset(texture.GetData(), 0, static_cast<size_t>(texture.GetDataSize()));
        }
    }
    return shape;
}

}  // namespace

int cCharModelMan::shapeNameToBodyPart(int32_t key) {
    static const char* const kNames[kBodyParts] = {"head", "body", "legs", "shoe"};
    for (int b = 0; b < kBodyParts; ++b) {
        if (key == Word(kNames[b])) {
            return b;
        }
    }
    return -1;
}

int32_t cCharModelMan::dictionaryPosition(int32_t key, bool add) {
    const auto found = std::find(m_dictionary.begin(), m_dictionary.end(), key);
    if (found != m_dictionary.end()) {
        return static_cast<int32_t>(found - m_dictionary.begin());
    }
    if (!add || m_dictionary.size() >= static_cast<size_t>(kDictionarySize)) {
        return -1;
    }
    m_dictionary.push_back(key);
    return static_cast<int32_t>(m_dictionary.size() - 1);
}

void cCharModelMan::step() {
    if (sBuildStepHook != nullptr) {
        sBuildStepHook();
    }
}

bool cCharModelMan::buildThreadActive() {
    return m_resolveAnimThreadStack != nullptr && !resolveAnimModelIsDone();
}

void cCharModelMan::resolveAnimModel(bool threaded) {
    if (m_resolveAnimThreadStack != nullptr) {
        return;
    }
    // A thread with no slot to build is not worth starting.
    bool requested = false;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        requested = requested || (m_nodes[i].model.state == 2 && !m_nodes[i].model.failed);
    }
    if (!requested) {
        return;
    }
    if (!threaded) {
        resolveAnimModelWorkThread(nullptr);
        return;
    }
    m_resolveAnimThreadStack =
        static_cast<uint8_t*>(operator new[](kBuildStackSize, kStackFlags, 32));
    if (m_resolveAnimThreadStack == nullptr) {
        // Without a stack the build runs here rather than not at all.
        resolveAnimModelWorkThread(nullptr);
        return;
    }
    OSCreateThread(&m_resolveAnimThread, &resolveAnimModelWorkThread, nullptr,
                   m_resolveAnimThreadStack + kBuildStackSize, kBuildStackSize, kBuildPriority,
                   OS_THREAD_ATTR_DETACH);
    OSResumeThread(&m_resolveAnimThread);
}

bool cCharModelMan::resolveAnimModelIsDone() {
    if (m_resolveAnimThreadStack == nullptr) {
        return true;
    }
    if (!OSIsThreadTerminated(&m_resolveAnimThread)) {
        return false;
    }
    delete[] m_resolveAnimThreadStack;
    m_resolveAnimThreadStack = nullptr;
    return true;
}

void* cCharModelMan::resolveAnimModelWorkThread(void*) {
    for (int32_t i = 0; i < m_slotCount; ++i) {
        tCharModel& slot = m_nodes[i].model;
        if (slot.state == 2 && !slot.failed) {
            buildSlot(i);
        }
    }
    for (int32_t i = 0; i < m_slotCount; ++i) {
        tCharModel& slot = m_nodes[i].model;
        if (slot.state == 3) {
            const float* scale = slot.recipe->GetScales();
            slot.model->mScale[0] = scale[0];
            slot.model->mScale[1] = scale[1];
            slot.model->mScale[2] = scale[2];
            slot.state = 4;
        }
    }
    return nullptr;
}

void cCharModelMan::buildSlot(int index) {
    tCharModel& slot = m_nodes[index].model;
    const cCharRecipe& recipe = *slot.recipe;
    cAnimModel& model = *slot.model;
    step();
    model.init(recipe.GetPartCount() + 1);
    slot.cloth.reset(recipe.GetClothCount());
    for (int i = 0; i < recipe.GetPartCount(); ++i) {
        const tBECharModelPart& record = recipe.GetParts()[i];
        const int32_t at = m_partHandles.Find(record.key);
        tMdfModelHeader* header = at >= 0 ? m_partHandles.entries[at].handle->header() : nullptr;
        if (header == nullptr) {
            continue;
        }
        model.addModelPart(static_cast<int>(record.partAndSlot & 15), header, recipe.GetBodyShape(),
                           static_cast<int>(record.facialExpression));
        if (record.clothIndex != tBECharModelPart::kNoCloth &&
            record.clothIndex < recipe.GetClothCount()) {
            slot.cloth.entry(record.clothIndex) = {header->partId,
                                                   recipe.GetCloths()[record.clothIndex].clothDef};
        }
        // A part with body-shape targets was copied into the model, so the
        // slot need not hold it; in game it goes with its last user.
        if (header->geoMorphCount != 0 && static_cast<size_t>(i) < slot.partHeld.size() &&
            slot.partHeld[static_cast<size_t>(i)] != 0) {
            slot.partHeld[static_cast<size_t>(i)] = 0;
            const bool keep = m_partHandles.keepCached;
            m_partHandles.keepCached = m_isFrontend;
            m_partHandles.Release(at);
            m_partHandles.keepCached = keep;
        }
        step();
    }
    slot.textureIdCount = static_cast<int32_t>(m_dictionary.size()) + kTexRecords;
    slot.textureIds = std::make_unique<int32_t[]>(static_cast<size_t>(slot.textureIdCount));
    std::fill_n(slot.textureIds.get(), slot.textureIdCount, -1);

    InitTexRecord();
    resolveTextures(slot);
    for (tTexRecord& record : TexRecords) {
        if (!record.shape) {
            continue;
        }
        step();
        KilnShape::Shape shape = record.shape;
        KilnShape::Shape mipmapped;
        if (!record.skipMipmaps && recipe.GetMipmaps()) {
            mipmapped = record.shape.Mipmap(0, kLibraryFlags);
            if (mipmapped && mipmapped.InPlaceSwizzle() == 1) {
                shape = mipmapped;
            }
        }
        int id = -1;
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->MutexRenderLock();
            id = TheGraphicsMan->AddTexture(&shape, "CACTexStp", static_cast<eGMTexLockType>(0),
                                            true, -1);
            TheGraphicsMan->MutexRenderUnlock();
        }
        const int32_t position = dictionaryPosition(record.key, true);
        if (position < 0 || position >= slot.textureIdCount) {
            // No room for its name: the slot is not finished, and its
            // textures go when it is released.
            if (id >= 0) {
                TheGraphicsMan->RemoveTexture(id);
            }
            HOSTReportProblem("characters: the texture dictionary is full; a model is not built");
            slot.failed = true;
        } else {
            slot.textureIds[position] = id;
            const int b = shapeNameToBodyPart(record.key);
            if (b >= 0 && id >= 0) {
                slot.paletteTextureIds[b] = id;
                if (recipe.GetCharacter() < 6) {
                    const auto part = static_cast<eBodyPart>(b);
                    updatePalette(index, part, recipe.GetHSLOffsetSkin(),
                                  recipe.GetHSLOffsetPrimary(part),
                                  recipe.GetHSLOffsetSecondary(part));
                }
            }
        }
        if (record.owned && record.shape) {
            record.shape.Destroy();
        }
        record.shape = KilnShape::Shape();
        if (mipmapped) {
            mipmapped.Destroy();
        }
    }
    InitTexRecord();
    if (slot.failed) {
        return;
    }
    slot.state = 3;
    model.compile(std::span<const int32_t>(m_dictionary.data(), m_dictionary.size()),
                  slot.textureIds.get(), true);
}

void cCharModelMan::resolveTextures(tCharModel& slot) {
    const cCharRecipe& recipe = *slot.recipe;
    for (int i = 0; i < recipe.GetTextureCount(); ++i) {
        const tBECharTexture& texture = recipe.GetTextures()[i];
        const char* path = texture.path;
        if (std::strlen(path) < kDevicePrefix + 4) {
            continue;
        }
        const int32_t name4 = Word(path + kDevicePrefix);
        const int b = shapeNameToBodyPart(name4);

        // The companion: "big:head…" has "big:headg…", keyed "hea1".
        char key2Text[4];
        std::memcpy(key2Text, path + kDevicePrefix, 4);
        key2Text[3] = '1';
        const int32_t key2 = Word(key2Text);
        char companion[sizeof(texture.path) + 1];
        std::memcpy(companion, path, 8);
        companion[8] = 'g';
        std::strcpy(companion + 9, path + 8);
        tTexRecord* luminance = GetNewTexRecord(key2);
        tTexRecord* main = luminance != nullptr ? GetNewTexRecord(name4) : nullptr;
        if (main == nullptr) {
            if (luminance != nullptr) {
                luminance->key = 0;
            }
            HOSTReportProblem("characters: %s is a texture too many; it is left out", path);
            continue;
        }
        luminance->skipMipmaps = true;
        luminance->owned = true;
        KilnShape::Shape converted;
        if (VKFILE_exists(companion)) {
            uint32_t size = 0;
            uint8_t* data = loadAndDecompressTexture(companion, size);
            const KilnShape::Shape source = FirstShape(data, size);
            if (source) {
                converted = source.ConvertType(
                    KilnShape::ConvertStruct(kLuminance8, 0, -1, -1, nullptr), kLibraryFlags);
            }
            delete[] data;
        }
        luminance->shape = converted ? converted : BlankCompanion();

        const int32_t at = m_textureHandles.Find(texture.hash);
        const tTextureHandle* handle = at >= 0 ? m_textureHandles.entries[at].handle : nullptr;
        KilnShape::Shape shape;
        if (handle != nullptr && handle->loaded) {
            uint32_t start = 0;
            if (handle->record.isPalette != 0 && handle->size >= 8) {
                start = static_cast<uint32_t>(JX::Endian::big_get(handle->data + 4, 4));
            }
            if (start < handle->size) {
                shape = FirstShape(handle->data + start, handle->size - start);
            }
        }
        if (!shape) {
            main->key = 0;
            HOSTReportProblem("characters: %s is not loaded; it is left out", path);
            continue;
        }
        main->shape = shape;
        main->skipMipmaps = false;
        main->owned = false;
        const KilnShape::ClutElement clut = shape.GetClut();
        if (clut && b >= 0) {
            if (slot.paletteCopies[b]) {
                KilnShape::ShapeElement::Destroy(slot.paletteCopies[b]);
            }
            slot.paletteCopies[b] = clut.Clone(kLibraryFlags);
        }
    }
}

int cCharModelMan::paletteTextureId(int index, eBodyPart part) {
    const tCharModel* model = slot(index);
    return model != nullptr && part >= 0 && part < kBodyParts ? model->paletteTextureIds[part] : -1;
}

void cCharModelMan::updatePalette(int index, eBodyPart part, const tHSL& skin, const tHSL& primary,
                                  const tHSL& secondary) {
    if (index < 0 || index >= m_slotCount || part < 0 || part >= kBodyParts ||
        TheGraphicsMan == nullptr) {
        return;
    }
    const tCharModel& model = m_nodes[index].model;
    const int id = model.paletteTextureIds[part];
    const KilnShape::ClutElement& copy = model.paletteCopies[part];
    if (id < 0 || !copy) {
        return;
    }
    const tTextureRecord* texture = TheGraphicsMan->TextureRecord(id);
    if (texture == nullptr || texture->paletteId < 0) {
        return;
    }
    const tPaletteRecord* palette = TheGraphicsMan->PaletteRecord(texture->paletteId);
    if (palette == nullptr) {
        return;
    }
    recolour::RecolourPalette(copy, *palette, skin, primary, secondary);
}

}  // namespace Population
