// The texture registry of the graphics manager: texture and palette ids,
// their records and GX objects, render targets, the depth and lookup
// textures, screen grabs.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/math/ARGBColour.h"
#include "core/memory/MemorySystem.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/RenderElements.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "render/shape/TextureElement.h"
#include "rvl/gx.h"
#include "rvl/os.h"

namespace {

// GX reads texture and palette data from addresses that are multiples of 32 bytes, so the blocks
// allocated for texels and for copied palettes both use this alignment.
constexpr int kTexelAlignment = 32;
// Floor for the bytes counted per level in a record's dataSize. An 8 × 8 level of 8-bit texels
// occupies 64 bytes but is counted as 256.
constexpr int kMinLevelBytes = 256;
constexpr uint32_t kZeroedFlags = 0x2008000;
constexpr uint32_t kGrabFlags = 0x3004000;
constexpr int kGrabAlignment = 128;

// Bits per texel of each registry format (0: no texture form).
constexpr int kFormatBits[25] = {32, 16, 16, 16, 0, 0, 0, 0, 0, 8,  0,  4, 0,
                                 16, 8,  8,  8,  8, 4, 0, 0, 0, 32, 16, 4};

// What a registry format becomes on the hardware side: the format its texture object samples with,
// and the one a frame-buffer copy writes. A copyFormat of 0xFFFF marks a texture that cannot be a
// copy target, which CopyEfbToTexture tests.
struct FormatForm {
    int gxFormat;  // -1: no texture form
    uint16_t copyFormat;
};

// Several registry formats may share a sampling format: 14 to 17 all sample as I8 and differ only
// in what a copy writes. A format can have a width in kFormatBits and still end in the default
// here, as 2 and 3 do; AddTexture then refuses it, so callers remap such formats first.
FormatForm FormOf(int format) {
    switch (format) {
        case 0:
            return {GX_TF_RGBA8, 6};
        case 1:
            return {GX_TF_RGB565, 4};
        case 9:
            return {GX_TF_C8, 0xFFFF};
        case 11:
            return {GX_TF_C4, 0xFFFF};
        case 13:
            return {GX_TF_RGB5A3, 5};
        case 14:
            return {GX_TF_I8, 0x28};
        case 15:
            return {GX_TF_I8, 0x29};
        case 16:
            return {GX_TF_I8, 0x2A};
        case 17:
            return {GX_TF_I8, 1};
        case 18:
            return {GX_TF_CMPR, 0xFFFF};
        case 22:
            return {GX_TF_Z24X8, 0x16};
        case 23:
            return {GX_TF_IA8, 3};
        case 24:
            return {GX_TF_I4, 0};
        default:
            return {-1, 0xFFFF};
    }
}

// A shape's palettes are 16-bit entries (the 5A3 palette element).
constexpr int kPaletteEntryBytes = 2;

// Bytes of an indexed format's palette: every entry its indices can name.
uint32_t PaletteBytes(eGMTexelFormat format) {
    // 256 entries × 2 bytes for C8, 16 × 2 for C4. The second answer is also given for formats
    // without a palette, so ask only about indexed ones.
    return format == GM_TEXFMT_C8 ? 512 : 32;
}

// The field is a fixed eight bytes. A name of eight or more characters fills it and leaves no
// terminator ("LockedTexture" is kept as "LockedTe"), so code that reads a name must stop at
// eight. A null name gives all zeros.
void CopyName(char (&out)[8], const char* name) {
    std::memset(out, 0, sizeof out);
    if (name != nullptr) {
        std::strncpy(out, name, sizeof out);
    }
}

// Blocks from here are given back with operator delete[], normally through ReleaseLater so that
// the GPU has finished with them. The result can be null and each caller has to test it.
uint8_t* AllocateTexels(uint32_t bytes, uint32_t flags, int alignment) {
    return static_cast<uint8_t*>(operator new[](bytes, static_cast<int>(flags), alignment));
}

// The levels of a linear texture element in the pipe's tiled order, each
// level at the offset the pipe expects (whole tiles, levels back to back).
// False when the element's data is shorter than its levels.
bool TileLevels(const KilnShape::TextureElement& texture, int gxFormat, unsigned mipCount,
                std::vector<uint8_t>& out) {
    const int bits = texture.GetDepth();
    int (*swizzle)(void*, const void*, int, int) = nullptr;
    switch (bits) {
        case 4:
            swizzle = &KilnShape::TextureElement::Swizzle4;
            break;
        case 8:
            swizzle = &KilnShape::TextureElement::Swizzle8;
            break;
        case 15:
        case 16:
            swizzle = &KilnShape::TextureElement::Swizzle16;
            break;
        case 32:
            swizzle = &KilnShape::TextureElement::Swizzle32;
            break;
        default:
            return false;
    }
    const auto w = static_cast<uint16_t>(texture.GetWidth());
    const auto h = static_cast<uint16_t>(texture.GetHeight());
    // mipCount counts the levels after the base, so the buffer is sized for mipCount + 1 levels
    // and the loop below runs up to and including mipCount.
    out.assign(GXGetTexBufferSize(w, h, static_cast<uint32_t>(gxFormat),
                                  mipCount != 0 ? TRUE : FALSE, static_cast<uint8_t>(mipCount + 1)),
               0);
    const int64_t available = texture.GetDataSize();
    size_t at = 0;
    for (unsigned level = 0; level <= mipCount; ++level) {
        const int lw = texture.LevelWidth(static_cast<int>(level));
        const int lh = texture.LevelHeight(static_cast<int>(level));
        const int64_t start = texture.LevelStart(static_cast<int>(level));
        // Linear rows are rounded up to whole bytes: a 4-bit level 5 texels wide takes (20 + 7) /
        // 8 = 3 bytes a row. The product is 64-bit so that it cannot wrap before it is compared.
        const int64_t bytes = (int64_t{lw} * bits + 7) / 8 * lh;
        const uint32_t levelBytes =
            GXGetTexBufferSize(static_cast<uint16_t>(lw), static_cast<uint16_t>(lh),
                               static_cast<uint32_t>(gxFormat), FALSE, 1);
        // The order of the tests matters. Once start is known not to exceed available, available -
        // start cannot be negative, and since at grows only by sizes that passed this test,
        // out.size() - at cannot wrap.
        if (start > available || bytes > available - start || levelBytes > out.size() - at) {
            return false;
        }
        swizzle(out.data() + at, texture.GetData() + start, lw, lh);
        at += levelBytes;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Id pools

template <int Ids, int Base>
void cNGCGraphicsMan::tIdPool<Ids, Base>::Reset() {
    // Ids below Base are fixed: callers name them and they never enter the free list. Ids from
    // Base to Ids - 1 are pooled, and as Pop takes from the end of the list, the highest id is
    // handed out first.
    std::fill(std::begin(inUse), std::end(inUse), uint8_t{0});
    fixedAdds = 0;
    pooledTaken = 0;
    freeCount = Ids - Base;
    for (int i = 0; i < freeCount; ++i) {
        freeList[i] = static_cast<int16_t>(Base + i);
    }
}

// Takes an id off the free list, or gives -1 when the list is empty. It neither marks the id in
// use nor counts it; the caller does both once the registration has gone far enough.
template <int Ids, int Base>
int cNGCGraphicsMan::tIdPool<Ids, Base>::Pop() {
    if (freeCount == 0) {
        return -1;
    }
    return freeList[--freeCount];
}

// Ids outside the pooled range are ignored, so failure paths can hand back -1 or a fixed id
// without testing for it. A duplicate is not detected: push an id once for each Pop, or two
// textures will be given the same one.
template <int Ids, int Base>
void cNGCGraphicsMan::tIdPool<Ids, Base>::Push(int id) {
    if (id >= Base && id < Ids && freeCount < Ids - Base) {
        freeList[freeCount++] = static_cast<int16_t>(id);
    }
}

// Forgets every record and pending block without releasing their memory, so it belongs before the
// first registration or after everything has been released.
void cNGCGraphicsMan::SetupTextureRegistry() {
    mTexturePool.Reset();
    mPalettePool.Reset();
    mMemoryFlags = 0x60004000;
    mLiveTextures = 0;
    mLivePalettes = 0;
    mPendingCount = 0;
    mFrameCount = 0;
    for (tTextureRecord& record : mTextures) {
        record = tTextureRecord{};
    }
    for (tPaletteRecord& record : mPalettes) {
        record = tPaletteRecord{};
    }
}

// The id leaves the pool but TextureInUse stays false for it until AddTexture registers a texture
// there. RemoveTexture does nothing with it before then.
int cNGCGraphicsMan::GetFreeTextureId() {
    return mTexturePool.Pop();
}

// Returns the previous flags so that a caller can switch memory for a few textures and then
// restore it. The flags govern copied texels, copied palettes and the lookup texture; render
// targets and screen grabs are allocated with flags of their own.
int cNGCGraphicsMan::SetTextureMemType(int flags) {
    const int previous = static_cast<int>(mMemoryFlags);
    mMemoryFlags = static_cast<uint32_t>(flags);
    return previous;
}

// Null means only that the id is out of range. An unused id still yields its record, which may
// hold the values of a removed texture, so ask TextureInUse when that matters.
tTextureRecord* cNGCGraphicsMan::TextureRecord(int id) {
    return id >= 0 && id < kTextureIds ? &mTextures[id] : nullptr;
}

const tPaletteRecord* cNGCGraphicsMan::PaletteRecord(int id) const {
    return id >= 0 && id < kPaletteIds ? &mPalettes[id] : nullptr;
}

bool cNGCGraphicsMan::TextureInUse(int id) const {
    return id >= 0 && id < kTextureIds && mTexturePool.inUse[id] != 0;
}

unsigned cNGCGraphicsMan::GetTextureWidth(int id) const {
    return id >= 0 && id < kTextureIds ? mTextures[id].width : 0u;
}

unsigned cNGCGraphicsMan::GetTextureHeight(int id) const {
    return id >= 0 && id < kTextureIds ? mTextures[id].height : 0u;
}

// Changes the current draw state only, so PopDrawState undoes it. A stage past the last slot is
// ignored.
void cNGCGraphicsMan::SetTextureMatrix(int16_t matrix, unsigned stage) {
    if (stage < sTextureState::kSlots) {
        mCurrentDrawState->tex.fields[stage] = static_cast<uint16_t>(matrix);
    }
}

// ---------------------------------------------------------------------------
// Adding and removing

int cNGCGraphicsMan::AddTexture(const char* texels, const char* name, unsigned width,
                                unsigned height, unsigned mipCount, eGMTexelFormat format,
                                eGMClutFormat clut, const char* palette, eGMTexLockType,
                                bool copyTexels, bool copyPalette, int id) {
    // Formats without a texture form are refused before anything is taken.
    const FormatForm form = FormOf(format);
    // The range test on format also protects the kFormatBits lookup below, which has entries for 0
    // to 24. Ten levels after the base take a side of 1024 down to 1.
    if (format < 0 || format > 24 || form.gxFormat < 0 || width == 0 || height == 0 ||
        width > 1024 || height > 1024 || mipCount > 10 || (texels == nullptr && copyTexels)) {
        return -1;
    }
    const bool indexed = format == GM_TEXFMT_C8 || format == GM_TEXFMT_C4;
    if (indexed && (clut != GM_CLUT_IA8 && clut != GM_CLUT_RGB5A3)) {
        return -1;
    }
    if (id >= kTextureIds) {
        return -1;
    }
    // Registering over an id in use replaces its texture. From here the old one is gone, so a
    // failure further down leaves the id unregistered.
    if (id >= 0 && mTexturePool.inUse[id]) {
        RemoveTexture(id);
    }
    // The palette id is taken before the texture id, so a failure to get the texture id has to
    // hand it back. Without a palette it stays -1, which Push ignores.
    const int paletteId = clut != GM_CLUT_NONE ? mPalettePool.Pop() : -1;
    if (clut != GM_CLUT_NONE && paletteId < 0) {
        return -1;
    }
    if (id < 0) {
        id = mTexturePool.Pop();
        if (id < 0) {
            mPalettePool.Push(paletteId);
            return -1;
        }
        ++mTexturePool.pooledTaken;
    } else {
        ++mTexturePool.fixedAdds;
    }

    // The recorded size counts at least 256 bytes a level; a copy reads
    // only what the texels really occupy in their tiles.
    const int bits = kFormatBits[format];
    // A 64 × 64 texture of 8-bit texels with mipCount 3 counts 4096 + 1024 + 256 + 256 = 5632
    // bytes, the 8 × 8 level being raised from 64. A side shifted down to 0 gives 0 bytes and is
    // raised the same way.
    uint32_t dataSize = 0;
    for (unsigned level = 0; level <= mipCount; ++level) {
        const uint32_t bytes =
            (static_cast<uint32_t>(bits) * (width >> level) * (height >> level)) >> 3;
        dataSize += std::max<uint32_t>(bytes, kMinLevelBytes);
    }
    const uint32_t copyBytes =
        GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                           static_cast<uint32_t>(form.gxFormat), mipCount != 0 ? TRUE : FALSE,
                           static_cast<uint8_t>(mipCount + 1));

    tTextureRecord& record = mTextures[id];
    record.dataSize = dataSize;
    record.ownsTexels = copyTexels ? 1 : 0;
    record.wrapApplied = 0;
    // Not a copy target until the format is settled below.
    record.copyFormat = 0xFFFF;
    if (copyTexels) {
        record.texels = AllocateTexels(dataSize, mMemoryFlags, kTexelAlignment);
        if (record.texels == nullptr) {
            mTexturePool.Push(id);
            mPalettePool.Push(paletteId);
            std::fprintf(stderr, "encore: no memory for texture %d; it is not registered\n", id);
            return -1;
        }
        // Since dataSize can be larger than what the copy brings, the rest of the block is zeroed,
        // and the smaller of the two sizes keeps the copy inside it.
        std::memset(record.texels, 0, dataSize);
        std::memcpy(record.texels, texels, std::min(copyBytes, dataSize));
    } else {
        // The record points straight at the caller's memory, which must outlive the registration.
        // Callers that want the registry to release the block set ownsTexels themselves after this
        // method succeeds.
        record.texels = reinterpret_cast<uint8_t*>(const_cast<char*>(texels));
    }
    // Marked only after the texel allocation has succeeded, so the failure return above leaves the
    // id unused.
    mTexturePool.inUse[id] = 1;

    CopyName(record.name, name);
    record.width = static_cast<uint16_t>(width);
    record.height = static_cast<uint16_t>(height);
    record.gxFormat = static_cast<uint8_t>(form.gxFormat);
    record.wrapS = 0;
    record.wrapT = 0;
    record.mipmapped = mipCount != 0 ? 1 : 0;
    // Slots are reused and RemoveTexture does not clear them. Without this reset a texture with no
    // palette could keep an old palette id, and removing it would release a palette that now
    // belongs to another texture.
    record.paletteId = -1;
    record.copyFormat = form.copyFormat;
    if (indexed) {
        tPaletteRecord& pal = mPalettes[paletteId];
        CopyName(pal.name, name);
        pal.entries = format == GM_TEXFMT_C8 ? 256 : 16;
        pal.dataSize = PaletteBytes(format);
        pal.ownsPalette = copyPalette ? 1 : 0;
        // A null palette takes the other branch even when a copy was asked for, and is recorded as
        // not owned, so nothing is released for it later.
        if (copyPalette && palette != nullptr) {
            pal.data = AllocateTexels(pal.dataSize, mMemoryFlags, kTexelAlignment);
            if (pal.data != nullptr) {
                std::memcpy(pal.data, palette, pal.dataSize);
            }
        } else {
            pal.data = reinterpret_cast<uint8_t*>(const_cast<char*>(palette));
            pal.ownsPalette = 0;
        }
        pal.tlutFormat = clut == GM_CLUT_RGB5A3 ? GX_TL_RGB5A3 : GX_TL_IA8;
        GXInitTlutObj(&pal.tlutObj, pal.data, static_cast<GXTlutFmt>(pal.tlutFormat), pal.entries);
        mPalettePool.inUse[paletteId] = 1;
        ++mPalettePool.pooledTaken;
        record.paletteId = static_cast<int16_t>(paletteId);
        record.copyFormat = 0xFFFF;
        GXInitTexObjCI(&record.texObj, record.texels, record.width, record.height,
                       static_cast<GXCITexFmt>(form.gxFormat), GX_CLAMP, GX_CLAMP, record.mipmapped,
                       GX_TLUT0);
    } else {
        // Depth texels are sampled with nearest filtering because a blend of neighbours would be a
        // depth that neither of them holds. Clearing mipmapped also keeps the level-of-detail
        // set-up below from replacing that filter with a linear one.
        if (format == GM_TEXFMT_Z24X8) {
            record.mipmapped = 0;
        }
        GXInitTexObj(&record.texObj, record.texels, record.width, record.height,
                     static_cast<GXTexFmt>(form.gxFormat), GX_CLAMP, GX_CLAMP, record.mipmapped);
        if (format == GM_TEXFMT_Z24X8) {
            GXInitTexObjLOD(&record.texObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE,
                            GX_ANISO_1);
        }
    }
    // This has to follow the GXInitTexObj calls, which reset the object's filter settings. The
    // level range runs from 0 to mipCount.
    if (record.mipmapped) {
        if (record.paletteId >= 0) {
            // The pipe cannot blend between two levels of an indexed texture, so these pick the
            // nearest level, while direct-colour textures blend levels.
            GXInitTexObjLOD(&record.texObj, GX_LIN_MIP_NEAR, GX_LINEAR, 0.0f,
                            static_cast<float>(mipCount), -0.8f, FALSE, TRUE, GX_ANISO_1);
        } else {
            GXInitTexObjLOD(&record.texObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f,
                            static_cast<float>(mipCount), 0.0f, TRUE, TRUE, GX_ANISO_1);
        }
    }
    ++mLiveTextures;
    if (record.texels != nullptr) {
        // The GPU reads main memory and not the CPU's cache, so freshly written texels must be
        // stored back before a draw samples them. The NoSync form does not wait for the stores to
        // finish.
        DCStoreRangeNoSync(record.texels, copyTexels ? dataSize : copyBytes);
    }
    if (record.paletteId >= 0) {
        ++mLivePalettes;
        if (mPalettes[record.paletteId].data != nullptr) {
            DCStoreRangeNoSync(mPalettes[record.paletteId].data,
                               mPalettes[record.paletteId].dataSize);
        }
    }
    return id;
}

// Works out format, palette and layout from the shape's elements, checks that the data is as long
// as its header claims, and leaves the registration to the other AddTexture. Every refusal returns
// -1 before an id is taken or a texture under the given id is removed.
int cNGCGraphicsMan::AddTexture(const KilnShape::Shape* shape, const char* name, eGMTexLockType,
                                bool copy, int id) {
    if (shape == nullptr || !*shape) {
        return -1;
    }
    const KilnShape::TextureElement texture = shape->GetTexture();
    if (!texture) {
        return -1;
    }
    const KilnShape::ClutElement clut = shape->GetClut();
    // Only this palette element is accepted. Type 24 is refused without it, while type 25 is then
    // registered as plain 8-bit intensity.
    const bool paletteElement = static_cast<bool>(clut) && clut.GetTypeCode() == 50;
    eGMTexelFormat format = GM_TEXFMT_I8;
    eGMClutFormat clutFormat = GM_CLUT_NONE;
    switch (texture.GetTypeCode()) {
        case 17:
            format = GM_TEXFMT_I8;
            break;
        case 20:
            format = GM_TEXFMT_RGB565;
            break;
        case 21:
            format = GM_TEXFMT_RGB5A3;
            break;
        case 22:
            format = GM_TEXFMT_RGBA8;
            break;
        case 24:
            // Four-bit indices with a 16-entry palette of 16-bit entries.
            if (!paletteElement) {
                return -1;
            }
            format = GM_TEXFMT_C4;
            clutFormat = GM_CLUT_RGB5A3;
            break;
        case 25:
            format = paletteElement ? GM_TEXFMT_C8 : GM_TEXFMT_I8;
            clutFormat = paletteElement ? GM_CLUT_RGB5A3 : GM_CLUT_NONE;
            break;
        case 30:
            format = GM_TEXFMT_CMPR;
            break;
        default:
            return -1;
    }
    const char* texels = reinterpret_cast<const char*>(texture.GetData());
    const char* palette =
        clutFormat != GM_CLUT_NONE ? reinterpret_cast<const char*>(clut.GetData()) : nullptr;
    if (texels == nullptr || (clutFormat != GM_CLUT_NONE && palette == nullptr)) {
        return -1;
    }
    const auto width = static_cast<unsigned>(texture.GetWidth());
    const auto height = static_cast<unsigned>(texture.GetHeight());
    const auto mipCount = static_cast<unsigned>(texture.GetMipCount());
    // The sides and levels every texture is held to, before a copy is sized
    // from them.
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || mipCount > 10) {
        return -1;
    }
    // A palette holds the entries it declares, all of them in its data. It
    // may hold fewer than the indices can name (a made palette of 8 colours
    // for 4-bit indices): the pipe reads every entry, so such a palette is
    // registered from a copy the registry owns, the entries it holds and
    // zero after them, whatever the caller asked.
    std::vector<char> paddedPalette;
    if (clutFormat != GM_CLUT_NONE) {
        const int64_t declaredBytes = int64_t{clut.GetCount()} * kPaletteEntryBytes;
        if (static_cast<int64_t>(clut.GetDataSize()) < declaredBytes) {
            std::fprintf(stderr,
                         "encore: texture %s: its palette's data is shorter than its entries; it "
                         "is not registered\n",
                         name != nullptr ? name : "");
            return -1;
        }
        const uint32_t full = PaletteBytes(format);
        // Eight colours declare 16 bytes, and a C4 palette needs 32, so 16 bytes of zero follow
        // them. A palette that declares more than full is passed as it is, since AddTexture uses
        // only the first full bytes.
        if (declaredBytes < int64_t{full}) {
            paddedPalette.assign(full, 0);
            std::memcpy(paddedPalette.data(), palette, static_cast<size_t>(declaredBytes));
            palette = paddedPalette.data();
        }
    }
    // The padded palette is a local buffer that ends with this call, so the registry must copy it
    // whatever copy says.
    const bool copyPalette = copy || !paddedPalette.empty();
    const int gxFormat = FormOf(format).gxFormat;
    // The pipe samples tiles only: a shape stored linear is registered from
    // a tiled copy the registry owns, whatever the caller asked.
    std::vector<uint8_t> tiled;
    // CMPR data skips the tiling and goes through the size check and registration below as it
    // lies.
    if (!texture.IsSwizzled() && format != GM_TEXFMT_CMPR) {
        if (!TileLevels(texture, gxFormat, mipCount, tiled)) {
            std::fprintf(stderr,
                         "encore: texture %s: its linear texels are shorter than its levels; it "
                         "is not registered\n",
                         name != nullptr ? name : "");
            return -1;
        }
        // The texels are copied here regardless of the caller's wish, because the tiled buffer is
        // freed on return.
        return AddTexture(reinterpret_cast<const char*>(tiled.data()), name, width, height,
                          mipCount, format, clutFormat, palette, GM_TEXLOCK_NONE, true, copyPalette,
                          id);
    }
    // Tiled texels are copied, or sampled where they lie, as the pipe reads
    // them: every level in whole tiles, all of it in the shape.
    const uint32_t levelBytes =
        GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                           static_cast<uint32_t>(gxFormat), mipCount != 0 ? TRUE : FALSE,
                           static_cast<uint8_t>(mipCount + 1));
    if (static_cast<int64_t>(texture.GetDataSize()) < int64_t{levelBytes}) {
        std::fprintf(stderr,
                     "encore: texture %s: its tiled texels are shorter than its levels; it is "
                     "not registered\n",
                     name != nullptr ? name : "");
        return -1;
    }
    return AddTexture(texels, name, width, height, mipCount, format, clutFormat, palette,
                      GM_TEXLOCK_NONE, copy, copyPalette, id);
}

// Queues a block for release once frames that may still sample it are over. The block must not be
// queued twice or freed elsewhere; null is ignored, so callers need not test for it.
void cNGCGraphicsMan::ReleaseLater(void* block) {
    if (block == nullptr) {
        return;
    }
    // Emptying the full list makes sure there is a slot for the new entry.
    if (mPendingCount == kPendingFrees) {
        // Nothing in flight may still read the oldest blocks once the GPU
        // is idle.
        FlushRenderer();
        ReleasePending(true);
    }
    mPending[mPendingCount++] = {block, mFrameCount};
}

// A block queued in frame 10 is freed once the frame count has reached 12. Passing all skips that
// wait, so the GPU must already be idle. The survivors are moved to the front in order, which is
// possible in place because kept never passes i.
void cNGCGraphicsMan::ReleasePending(bool all) {
    int kept = 0;
    for (int i = 0; i < mPendingCount; ++i) {
        if (all || mFrameCount - mPending[i].frame >= 2) {
            operator delete[](mPending[i].block);
        } else {
            mPending[kept++] = mPending[i];
        }
    }
    mPendingCount = kept;
}

// The id must be in use: nothing here checks it, and a second call would push it into the pool
// twice. RemoveTexture makes that test before calling.
void cNGCGraphicsMan::ReleasePalette(int paletteId) {
    tPaletteRecord& pal = mPalettes[paletteId];
    if (pal.ownsPalette) {
        ReleaseLater(pal.data);
    }
    --mPalettePool.pooledTaken;
    mPalettePool.Push(paletteId);
    mPalettePool.inUse[paletteId] = 0;
    --mLivePalettes;
}

// An id not in use is ignored, so removing a texture twice does no harm. The record keeps its old
// size and pointers afterwards, and the inUse mark is what tells that it is dead.
void cNGCGraphicsMan::RemoveTexture(int id) {
    if (!TextureInUse(id)) {
        return;
    }
    tTextureRecord& record = mTextures[id];
    if (record.ownsTexels) {
        ReleaseLater(record.texels);
    }
    --mLiveTextures;
    // Fixed ids stay out of the free list, so their owner can register them again at any time.
    if (id >= kFixedTextureIds) {
        --mTexturePool.pooledTaken;
        mTexturePool.Push(id);
    }
    mTexturePool.inUse[id] = 0;
    if (record.paletteId >= 0 && record.paletteId < kPaletteIds &&
        mPalettePool.inUse[record.paletteId]) {
        ReleasePalette(record.paletteId);
    }
}

// ---------------------------------------------------------------------------
// Render targets and special textures

int cNGCGraphicsMan::RenderTextureCreate(int width, int height, eGMTexelFormat format, int) {
    uint32_t sizing = 0x27;  // 8-bit
    // The frame buffer cannot be copied into an indexed texture, so formats 9 and 11 become RGBA8.
    // Formats 2 and 3 have no texture form and take the nearest one that has. The sizing must
    // change together with the format, as the buffer is allocated from it.
    switch (static_cast<int>(format)) {
        case 0:
        case 9:
        case 11:
            format = GM_TEXFMT_RGBA8;
            sizing = GX_TF_RGBA8;
            break;
        case 1:
        case 2:
            format = GM_TEXFMT_RGB565;
            sizing = GX_TF_RGB565;
            break;
        case 3:
        case 13:
            format = GM_TEXFMT_RGB5A3;
            sizing = GX_TF_RGB5A3;
            break;
        case 14:
        case 15:
        case 16:
        case 17:
            sizing = 0x27;
            break;
        case 22:
            sizing = GX_TF_Z24X8;
            break;
        default:
            sizing = GX_TF_I4;
            break;
    }
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) {
        return -1;
    }
    const uint32_t bytes = GXGetTexBufferSize(static_cast<uint16_t>(width),
                                              static_cast<uint16_t>(height), sizing, FALSE, 0);
    uint8_t* buffer = AllocateTexels(bytes, kZeroedFlags, kTexelAlignment);
    if (buffer == nullptr) {
        return -1;
    }
    // The zeroed buffer itself becomes the texels the registry owns, so the
    // texture never points at freed memory whatever the copy argument.
    const int id = AddTexture(reinterpret_cast<const char*>(buffer), "LockedTexture",
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              format, GM_CLUT_NONE, nullptr, GM_TEXLOCK_RENDER, false, true, -1);
    // The registration failed, so the buffer still belongs to this method. No draw has used it,
    // and it can be freed at once instead of being queued.
    if (id < 0) {
        operator delete[](buffer);
        return -1;
    }
    // From here RemoveTexture releases the buffer.
    mTextures[id].ownsTexels = 1;
    return id;
}

// Redirects drawing into a capture list for the texture until RenderTextureUnlock. The display
// format is saved in a single member, so a second lock before the unlock would overwrite it; locks
// must not nest.
bool cNGCGraphicsMan::RenderTextureLock(int id, bool border) {
    if (!gDeferMan.OpenCaptureList(id, -1)) {
        return true;
    }
    mSavedFormat = mFormat;
    SetTVDisplayFormat(0);
    PushViewport();
    // The border leaves two texels free on each side: a 256 × 256 target is drawn through a window
    // at (2, 2) of 252 × 252.
    const float b = border ? 2.0f : 0.0f;
    const auto w = static_cast<float>(GetTextureWidth(id));
    const auto h = static_cast<float>(GetTextureHeight(id));
    SetViewportWindow(b, b, w - 2.0f * b, h - 2.0f * b, true);
    SetViewportOrthographic(-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, 30000.0f, false, false);
    return true;
}

// Undoes what RenderTextureLock set up, in reverse order, and closes the list last. It expects a
// lock whose list was opened.
bool cNGCGraphicsMan::RenderTextureUnlock() {
    PopViewport();
    mFormat = mSavedFormat;
    gDeferMan.CloseCaptureList();
    return true;
}

// Clears by drawing a quad over the whole viewport. The id supplies only the size and selects no
// target, so the right target must already be receiving draws. Three stacks are pushed here and
// popped in reverse, which leaves the caller's state as it was.
void cNGCGraphicsMan::RenderTextureClear(int id, const tARGB& colour) {
    PushView();
    PushViewport();
    PushDrawState();
    // The quad passes whatever depth is there and, with depth writes off, leaves it untouched.
    SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(*mCurrentDrawState, 1, ZWRITE, 0);
    DS_SET(*mCurrentDrawState, 1, ABLEND, 1);
    SetViewportWindow(0.0f, 0.0f, static_cast<float>(GetTextureWidth(id)),
                      static_cast<float>(GetTextureHeight(id)), true);
    SetViewportOrthographic(-1.0f, -1.0f, 2.0f, 2.0f, 0.0f, 1.0001f, false, false);
    IdentityView();
    SetTexture(-1, 0);
    // Half-scale vertex colours: 128 is full intensity.
    const auto half = [](float c) {
        // An input of 1.0 gives 128, 0.5 gives 64, and anything from about 1.99 up is held at 255.
        // Negative values become 0 before the conversion to unsigned, which could not represent
        // them.
        const float scaled = 128.0f * c;
        return scaled <= 0.0f ? 0u : (scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled));
    };
    const float corners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    tVkVertex strip[4];
    for (int i = 0; i < 4; ++i) {
        strip[i].uv[0] = strip[i].uv[1] = strip[i].uv[2] = strip[i].uv[3] = 0.0f;
        strip[i].colour[0] = half(colour.r);
        strip[i].colour[1] = half(colour.g);
        strip[i].colour[2] = half(colour.b);
        // The given colour's alpha is not used.
        strip[i].colour[3] = 255;
        strip[i].pos = t4Vector(corners[i][0], corners[i][1], 1.0f, 1.0f);
    }
    RenderTriStrip(4, strip, false, false);
    PopDrawState();
    PopViewport();
    PopView();
}

// Copies nothing itself: it queues an element that does the grab when its layer is drawn. The
// order is fixed, since the texture, clamp and layer must be in the draw state before the element
// takes it and the sort key is computed from it.
void cNGCGraphicsMan::TakeScreenGrab(const tScreenGrabHandle& handle, bool, eGMDrawLayer layer) {
    PushDrawState();
    SetTexture(handle.id, 0);
    DS_SET(*mCurrentDrawState, 0, CLAMP, 3);
    DS_SET(*mCurrentDrawState, 2, LAYER, static_cast<uint32_t>(layer) & 31u);
    auto* grab = tDeferredElement::New<tAAScreenCaptureElement>();
    // When no element can be had the grab is skipped, but the pushed draw state is still popped.
    if (grab != nullptr) {
        const sDrawState& state = *mCurrentDrawState;
        grab->SetDrawState(state);
        const int textureState = gTextureStateMan.GetTextureStateIdx(state, -1);
        grab->mTextureStateIdx = textureState < 0 ? 0xFFFF : static_cast<uint16_t>(textureState);
        grab->mViewportIdx = 0xFF;
        grab->mViewIdx = 0xFF;
        grab->mShader = 0xFF;
        // Width 0: the whole frame.
        gDeferMan.AddSortElement(static_cast<eGMDrawLayer>(DS_GET(state, 2, LAYER)),
                                 grab->CalcSortKey(state), grab);
    }
    PopDrawState();
}

// Works out which frame-buffer lines go to which part of the texture. The early returns leave
// lines at its default, so a caller sees from it whether this pass has anything to copy.
cNGCGraphicsMan::tFrameGrabCopy cNGCGraphicsMan::WholeFrameGrabCopy(
    const tTextureRecord& target) const {
    tFrameGrabCopy copy;
    const GXRenderModeObj* mode = GetRenderMode();
    if (mode == nullptr) {
        return copy;
    }
    copy.width = mode->fbWidth;
    // A 640-wide frame into a 320-wide texture is halved, so each texture row stands for two frame
    // lines: 240 rows take 480 lines.
    copy.halve = mode->fbWidth >= 2u * target.width;
    // Frame lines per texture row.
    const uint32_t step = copy.halve ? 2u : 1u;
    const uint32_t efbLines = mode->efbHeight;
    if (!IsAntiAliased()) {
        copy.lines = static_cast<uint16_t>(std::min<uint32_t>(efbLines, target.height * step));
        copy.destHeight = target.height;
        return copy;
    }
    // Each half pass holds half the picture plus two overlap lines: the
    // first from picture line 0, the second from two lines above the
    // picture's middle. The texture's upper half takes picture lines from 0,
    // its lower half from the line its first row stands for, so a picture
    // of an odd half height (a 574-line frame into 576 rows) stays whole.
    const uint32_t textureHalf = target.height / 2u;
    const uint32_t halfLines = textureHalf * step;
    const uint32_t pictureLines = std::min<uint32_t>(mode->xfbHeight, target.height * step);
    copy.destHeight = static_cast<uint16_t>(textureHalf);
    if (AAPass() == 0) {
        copy.lines = static_cast<uint16_t>(std::min({halfLines, pictureLines, efbLines}));
        return copy;
    }
    // The second pass starts two lines above the middle, held at 0 for a picture too short for
    // that. For 480 lines it starts at 238.
    const uint32_t passStart = mode->xfbHeight / 2u >= 2u ? mode->xfbHeight / 2u - 2u : 0u;
    // The first test also keeps the subtraction for sourceY from wrapping below zero.
    if (halfLines < passStart || halfLines >= pictureLines) {
        return copy;  // nothing of the lower half in this pass
    }
    copy.sourceY = static_cast<uint16_t>(halfLines - passStart);
    if (copy.sourceY >= efbLines) {
        copy.sourceY = 0;
        return copy;
    }
    copy.lines = static_cast<uint16_t>(std::min(pictureLines - halfLines, efbLines - copy.sourceY));
    // Half the data is where the lower half starts only if the upper half fills whole rows of
    // tiles. CreateScreenGrabTexture rounds a full antialiased frame to a multiple of 16 lines,
    // which ensures it.
    copy.destOffset = target.dataSize / 2u;
    return copy;
}

// Copies from the frame buffer's top left corner, at the texture's own size, straight into its
// texels. Textures without texels or without a copy format are skipped.
void cNGCGraphicsMan::CopyEfbToTexture(int id, bool clear) {
    if (!TextureInUse(id) || mTextures[id].texels == nullptr ||
        mTextures[id].copyFormat == 0xFFFF) {
        return;
    }
    const tTextureRecord& target = mTextures[id];
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    GXSetTexCopySrc(0, 0, target.width, target.height);
    GXSetTexCopyDst(target.width, target.height, target.copyFormat, FALSE);
    // A copy that keeps the frame buffer is taken with the antialiasing and vertical filters off,
    // so the texels are the pixels unblended. The mode's own filter is put back afterwards for the
    // copies that follow.
    if (!clear) {
        GXSetCopyFilter(FALSE, mode.sample_pattern, FALSE, mode.vfilter);
    }
    GXCopyTex(target.texels, clear ? TRUE : FALSE);
    if (!clear) {
        GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
    }
}

int cNGCGraphicsMan::CreateZtexture() {
    // One texel of 0x00FFFFFF (the farthest depth) in a full 4 × 4 tile, as
    // the texture's memory holds it: the X8-and-high-depth byte pairs of the
    // 16 texels, then their middle-and-low depth pairs. Every texel of the
    // tile holds the same value.
    uint8_t tile[64];
    for (int i = 0; i < 16; ++i) {
        tile[2 * i] = 0x00;
        tile[2 * i + 1] = 0xFF;
        tile[32 + 2 * i] = 0xFF;
        tile[32 + 2 * i + 1] = 0xFF;
    }
    // The tile is on the stack, so its texels must be copied. A 1 × 1 texture still occupies a
    // whole 64-byte tile, while its recorded size is the 256-byte minimum.
    mZTextureId =
        AddTexture(reinterpret_cast<const char*>(tile), "ztexture", 1, 1, 0, GM_TEXFMT_Z24X8,
                   GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true, true, -1);
    return mZTextureId;
}

int cNGCGraphicsMan::CreateLookupTextures() {
    // A 64 × 64 intensity ramp along x, the same on every row, laid out in
    // the 8 × 4 tiles of 8-bit textures.
    constexpr int kSize = 64;
    uint8_t* texels = AllocateTexels(kSize * kSize, mMemoryFlags, kTexelAlignment);
    if (texels == nullptr) {
        mLookupTextureId = -1;
        return -1;
    }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Texel (10, 5) lies in tile 1 × 8 + 1 = 9, at byte 9 × 32 + 1 × 8 + 2 = 298, and
            // holds 255 × 10 / 63 = 40. Multiplying before dividing keeps the steps of the ramp,
            // and x = 63 reaches exactly 255.
            const int tile = (y / 4) * (kSize / 8) + x / 8;
            texels[tile * 32 + (y % 4) * 8 + x % 8] = static_cast<uint8_t>(255 * x / 63);
        }
    }
    mLookupTextureId =
        AddTexture(reinterpret_cast<const char*>(texels), "spec_lut", kSize, kSize, 0, GM_TEXFMT_I8,
                   GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, false, false, -1);
    // The texels were registered without a copy, so ownership is handed over here and
    // RemoveTexture will release them.
    if (mLookupTextureId >= 0) {
        mTextures[mLookupTextureId].ownsTexels = 1;
    }
    return mLookupTextureId;
}

// ---------------------------------------------------------------------------
// Screen grabs

int cNGCGraphicsMan::CreateScreenGrabTexture(tScreenGrabHandle& handle, unsigned width,
                                             unsigned height, int id, eGMTexelFormat format,
                                             const tScreenGrabHandle* share) {
    // This value only sizes the buffer; the copy itself uses the one AddTexture records from the
    // format. Format 25 has no texture form and is therefore replaced by RGB565 before it gets
    // there.
    uint32_t copyFormat = 4;
    switch (static_cast<int>(format)) {
        case 0:
            copyFormat = 6;
            break;
        case 1:
            copyFormat = 4;
            break;
        case 14:
            copyFormat = 0x28;
            break;
        case 15:
            copyFormat = 0x29;
            break;
        case 16:
            copyFormat = 0x2A;
            break;
        case 17:
            copyFormat = 1;
            break;
        case 25:
            format = GM_TEXFMT_RGB565;
            copyFormat = 4;
            break;
        default:
            break;
    }
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    const bool aa = mode.aa != 0;
    if (width == 0) {
        width = mode.fbWidth;
        // An antialiased frame is rounded up to a multiple of 16 lines, 574 becoming 576, so that
        // each half pass fills whole tiles.
        height = aa ? 16u * ((mode.xfbHeight + 15u) / 16u) : mode.efbHeight;
    } else if (width < mode.fbWidth) {
        // Any width below the frame's means half size, and the requested height is dropped: 100 on
        // a 640-wide frame gives 320.
        width = mode.fbWidth / 2u;
        height = (aa ? mode.xfbHeight : mode.efbHeight) / 2u;
    }
    const uint32_t bytes = GXGetTexBufferSize(static_cast<uint16_t>(width),
                                              static_cast<uint16_t>(height), copyFormat, FALSE, 0);
    // A shared grab borrows another handle's memory. Its size is not compared, so the lender must
    // be at least as large, and it must be removed after its borrowers, whose records point into
    // the same block.
    if (share != nullptr) {
        handle.memory = share->memory;
        handle.shared = 1;
    } else {
        handle.memory = AllocateTexels(bytes, kGrabFlags, kGrabAlignment);
        handle.shared = 0;
    }
    handle.id = -1;
    if (handle.memory != nullptr) {
        // Registered without a copy and not owned by the registry: the memory belongs to the
        // handle, and RemoveScreenGrabTexture releases it.
        handle.id = AddTexture(static_cast<const char*>(handle.memory), "grab", width, height, 0,
                               format, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, false, false, id);
    }
    return handle.id;
}

// The record does not own the texels, so RemoveTexture leaves them and the release is queued here,
// except for borrowed memory. Setting the id to -1 makes a second call harmless.
void cNGCGraphicsMan::RemoveScreenGrabTexture(tScreenGrabHandle& handle) {
    if (handle.id == -1) {
        return;
    }
    RemoveTexture(handle.id);
    handle.id = -1;
    if (!handle.shared) {
        ReleaseLater(handle.memory);
    }
    handle.memory = nullptr;
    handle.shared = 0;
}
