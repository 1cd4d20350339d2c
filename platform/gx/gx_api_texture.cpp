// Texture objects, palettes and their loading into texture maps.

#include <algorithm>
#include <cmath>

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "gx/texture_decoder.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// The bytes a texture object's levels occupy, up to the last level its
// largest LOD can blend in: the bound of a texture outside the arenas.
size_t TextureBytes(const GXTexObj& object) {
    uint32_t levels = 1;
    if (object.mipmap) {
        // A fractional LOD blends with the next smaller level, so it is rounded up: 2.5 needs
        // levels 0 to 3, four in all. The clamp at 10 allows eleven levels, the full chain from
        // 1024 down to 1.
        levels = static_cast<uint32_t>(std::ceil(std::clamp(object.maxLod, 0.0f, 10.0f))) + 1;
    }
    // A zero side counts as 1, so the chain can still reach its 1 x 1 end.
    uint32_t w = std::max<uint32_t>(object.width, 1), h = std::max<uint32_t>(object.height, 1);
    size_t total = 0;
    for (uint32_t l = 0; l < levels; ++l) {
        total += LevelSize(object.format, w, h);
        // The chain ends at 1 x 1, as GXGetTexBufferSize counts it: a larger
        // maximum LOD must not stretch the bound past the buffer.
        if (w == 1 && h == 1)
            break;
        // The shorter side stays at 1 while the longer one goes on halving: 8 x 2, 4 x 1, 2 x 1, 1
        // x 1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return total;
}

}  // namespace

// Fills the object in memory and sends nothing; GXLoadTexObj does that. All fields are reset
// first, so palette, LOD and user data settings must be made after this call, not before.
void GXInitTexObj(GXTexObj* object, const void* image, uint16_t width, uint16_t height,
                  GXTexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, BOOL mipmap) {
    const ApiCall tick;
    if (object == nullptr)
        return;
    *object = GXTexObj{};
    object->image = image;
    object->width = width;
    object->height = height;
    object->format = format;
    object->wrapS = static_cast<uint8_t>(wrapS);
    object->wrapT = static_cast<uint8_t>(wrapT);
    object->mipmap = mipmap ? 1 : 0;
    // Mipmapped textures start with filtering between levels, others with plain linear filtering;
    // GXInitTexObjLOD can replace either.
    object->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    object->magFilter = GX_LINEAR;
    object->edgeLod = 0;
    object->biasClamp = 0;
    object->minLod = 0.0f;
    if (mipmap) {
        // The longer side sets the chain: 256 x 64 gives log2 = 8, so LOD 0 to 8. The inner
        // maximum of 1 keeps a zero size away from the logarithm, and a side of 100 gives 6.64,
        // rounded down to 6.
        float levels =
            std::log2(static_cast<float>(std::max<uint16_t>(1, std::max(width, height))));
        object->maxLod = std::floor(levels);
    } else {
        object->maxLod = 0.0f;
    }
}

void GXInitTexObjCI(GXTexObj* object, const void* image, uint16_t width, uint16_t height,
                    GXCITexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, BOOL mipmap,
                    uint32_t tlut) {
    const ApiCall tick;
    // This must come first, because it resets the whole object and would wipe the palette fields
    // set below. It also accepts null, so the check can follow it.
    GXInitTexObj(object, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    if (object == nullptr)
        return;
    object->colourIndexed = 1;
    object->tlut = tlut;
}

// Changes the palette slot without marking the object as colour indexed; the new slot reaches the
// registers at the next GXLoadTexObj.
void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut) {
    if (object != nullptr)
        object->tlut = tlut;
}

// Stores the LOD values as given; GXLoadTexObj limits them to the register ranges. The anisotropy
// argument is ignored.
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod,
                     float maxLod, float lodBias, BOOL biasClamp, BOOL edgeLod, GXAnisotropy) {
    const ApiCall tick;
    if (object == nullptr)
        return;
    object->minFilter = static_cast<uint8_t>(minFilter);
    object->magFilter = static_cast<uint8_t>(magFilter);
    object->minLod = minLod;
    object->maxLod = maxLod;
    object->lodBias = lodBias;
    object->biasClamp = biasClamp ? 1 : 0;
    object->edgeLod = edgeLod ? 1 : 0;
}

void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::InitTexObjWrapMode, wrapS, wrapT);
    if (object == nullptr)
        return;
    object->wrapS = static_cast<uint8_t>(wrapS);
    object->wrapT = static_cast<uint8_t>(wrapT);
}

// The pointer is kept for the caller and is not among the values GXLoadTexObj sends.
void GXInitTexObjUserData(GXTexObj* object, void* userData) {
    const ApiCall tick;
    if (object)
        object->userData = userData;
}

void* GXGetTexObjUserData(const GXTexObj* object) {
    const ApiCall tick;
    return object ? object->userData : nullptr;
}

// Packs the object into five registers of the chosen map. Later changes to the object have no
// effect on the map until it is loaded again.
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::LoadTexObj, map);
    if (object == nullptr || map >= GX_MAX_TEXMAP)
        return;
    // Unsigned fixed point with four fraction bits: 2.5 becomes 40. The upper limit 15.9375
    // becomes 255, the most that eight bits hold.
    auto lod44 = [](float v) {
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 15.9375f) * 16.0f);
    };
    // Steps of 1/32, rounded to nearest. A bias of -1 becomes -32, which the ten-bit mask in mode0
    // turns into 0x3E0.
    auto bias =
        static_cast<int32_t>(std::lround(std::clamp(object->lodBias, -4.0f, 3.99f) * 32.0f));
    uint32_t mode0 = (object->wrapS & 3u) | (object->wrapT & 3u) << 2 |
                     (object->magFilter & 1u) << 4 | (object->minFilter & 7u) << 5 |
                     uint32_t{object->edgeLod} << 8 | uint32_t{object->biasClamp} << 9 |
                     (static_cast<uint32_t>(bias) & 0x3FFu) << 10;
    uint32_t mode1 = lod44(object->minLod) | lod44(object->maxLod) << 8;
    // Sizes are stored less one so that 1024 fits in ten bits as 1023. The clamp also stops a zero
    // size from wrapping.
    uint32_t width = std::clamp<uint32_t>(object->width, 1, 1024) - 1;
    uint32_t height = std::clamp<uint32_t>(object->height, 1, 1024) - 1;
    // The format is split: its low four bits go here and the next two into the tlut word. Format
    // 0x26 puts 6 here and 2 there.
    uint32_t image0 = width | height << 10 | (object->format & 15u) << 20;
    uint32_t tlut = (object->tlut & 15u) | uint32_t{object->colourIndexed} << 4 |
                    uint32_t{object->mipmap} << 5 | ((object->format >> 4) & 3u) << 6;
    Context& c = Ctx();
    WriteBp(c, static_cast<uint8_t>(kBpTexMode0 + map), mode0);
    WriteBp(c, static_cast<uint8_t>(kBpTexMode1 + map), mode1);
    WriteBp(c, static_cast<uint8_t>(kBpTexImage0 + map), image0);
    WriteBp(c, static_cast<uint8_t>(kBpTexTlut + map), tlut);
    WriteBp(c, static_cast<uint8_t>(kBpTexImage3 + map),
            c.memory.Encode24(object->image, TextureBytes(*object)));
}

void GXInitTlutObj(GXTlutObj* object, const void* data, GXTlutFmt format, uint16_t entries) {
    const ApiCall tick;
    if (object == nullptr)
        return;
    object->data = data;
    object->format = format;
    object->entries = entries;
}

void GXLoadTlut(const GXTlutObj* object, uint32_t tlut) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::LoadTlut, tlut);
    if (object == nullptr)
        return;
    // Palette entries are two bytes each. The source is written before the load command, which
    // reads from it.
    WriteBp(kBpTlutSource, Ctx().memory.Encode24(object->data, size_t{object->entries} * 2));
    // The count is capped at 256 and placed above slot and format: slot 2, format 1 and 256
    // entries give 2 + 16 + 65536.
    uint32_t entries = std::min<uint32_t>(object->entries, 256);
    WriteBp(kBpTlutLoad, (tlut & 15u) | (object->format & 3u) << 4 | entries << 8);
}

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, BOOL mipmap,
                            uint8_t maxLod) {
    uint32_t w = width, h = height, total = 0;
    uint32_t levels = 1;
    if (mipmap) {
        // Here maxLod is a number of levels, not a highest index, and 0 asks for the full chain. A
        // 16-bit size reaches 1 x 1 within 16 levels, so the 32 is never used up.
        levels = maxLod != 0 ? maxLod : 32;
    }
    for (uint32_t l = 0; l < levels; ++l) {
        total += LevelSize(format, w, h);
        if (w == 1 && h == 1)
            break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return total;
}
