/*
 * Creates, sizes, clones and reads shapes whose elements lie one after another in a single block.
 * Sizing and writing are separate passes that must reach the same offsets: GetCreateSize and
 * CreateAt repeat one walk over the kind table, while GetCompoundSize and CompoundCloneAt share
 * the plan made by PlanCompound. Create and CompoundClone run the size pass, allocate, write the
 * chain and then set the owned flag on the first element. A change to placement or element sizes
 * on one side has to be matched on the other, or elements would run past the block.
 */
#include "render/shape/Shape.h"

#include <vector>

#include "render/shape/ElementKinds.h"
#include "render/shape/MemObject.h"

namespace KilnShape {

namespace {

// Works for any positive multiple, not just powers of two, as long as the value is not negative:
// 33 rounded to 16 gives 48, and 32 stays 32.
int64_t RoundUp(int64_t value, int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

int CreateSizeOf(int kind, const CreateStruct& request) {
    const ElementKindOps* ops = OpsOfKind(kind);
    return ops != nullptr ? ops->createSize(request) : 0;
}

// These alignments apply to offsets from the block start, so an element's address is aligned only
// as far as the block itself is.
int AlignmentOf(int kind) {
    return (kind == kKindTexture || kind == kKindClut) ? 32 : 16;
}

ShapeElement CreateKindAt(int kind, unsigned char* at, const BlockExtent& block,
                          const CreateStruct& request) {
    const ElementKindOps* ops = OpsOfKind(kind);
    return ops != nullptr ? ops->createAt(at, block, request) : ShapeElement();
}

// The kind comes from the source, and its operations fill the target in place. A kind without
// operations yields a null element and writes nothing.
ShapeElement CloneKindAt(const ShapeElement& source, unsigned char* at, const BlockExtent& block) {
    const ElementKindOps* ops = OpsOfKind(source.GetElementType());
    if (ops == nullptr) {
        return {};
    }
    const ShapeElement target(at, block);
    ops->cloneAt(source, target);
    return target;
}

// The bytes a clone of `source` takes: what its fields call for, or what it
// holds when that is more (an element from a file may hold either).
int64_t CloneSizeOf(const ShapeElement& source) {
    CreateStruct request;
    source.FillCreateStruct(&request);
    const int64_t created = CreateSizeOf(source.GetElementType(), request);
    const int64_t size = created > source.GetSize() ? created : source.GetSize();
    const int64_t header = HeaderBytesOf(source.GetElementType());
    // The header size is a floor, so even an element that reports too small a size gets room for
    // its header. With 100 bytes called for, 160 held and a smaller header, the clone takes 160.
    return size > header ? size : header;
}

bool IsPlaceable(int kind) {
    return OpsOfKind(kind) != nullptr;
}

// Where elements go as a chain is written: the first at the block start,
// each next one after the previous element's end, rounded up for its kind.
struct Placer {
    int64_t end = 0;
    bool first = true;

    // Returns the offset but does not move the end; the caller must set `end` to the offset plus
    // the element's size before placing the next one. From an end of 100 a palette goes to 128, a
    // kind aligned to 16 goes to 112, and an exact placement stays at 100.
    int64_t Place(int kind, bool exactlyAtEnd) {
        const int64_t at = first ? 0 : (exactlyAtEnd ? end : RoundUp(end, AlignmentOf(kind)));
        first = false;
        return at;
    }
};

}  // namespace

Shape Shape::InImage(const void* image, int size) {
    if (image == nullptr || size <= 0) {
        return {};
    }
    // Reading a shape never writes to it; the handle only carries the
    // address.
    auto* begin = const_cast<unsigned char*>(static_cast<const unsigned char*>(image));
    return Shape(begin, {begin, begin + size, false});
}

ShapeElement Shape::First() const {
    // The head is checked before anyone walks the chain from it, so a damaged or truncated image
    // reads as an empty shape.
    if (!mFirst || !ShapeElement::IsSound(mFirst.Address(), mFirst.Block())) {
        return {};
    }
    return mFirst;
}

// When a kind occurs more than once, the first in chain order is returned.
ShapeElement Shape::GetElement(int kind) const {
    for (ShapeElement e = First(); e; e = e.GetNext()) {
        if (e.GetElementType() == kind) {
            return e;
        }
    }
    return {};
}

int Shape::GetCreateSize(const CreateStruct& request) {
    Placer placer;
    for (const ElementKindOps& ops : ElementKindTable()) {
        const int kind = ops.kind;
        if ((request.elementMask & kind) == 0) {
            continue;
        }
        // A palette created without data is not rounded up but starts right at the previous
        // element's end. CreateAt passes the same condition.
        const int64_t at = placer.Place(kind, kind == kKindClut && request.clutNoData != 0);
        placer.end = at + CreateSizeOf(kind, request);
    }
    // Offsets are summed in 64 bits so that a total too large for an int is noticed; it is
    // reported as 0.
    return placer.end > INT32_MAX ? 0 : static_cast<int>(placer.end);
}

// Elements follow the order of the kind table, not any order in the request, and each is linked
// from the one before it. An empty mask writes nothing and returns a null element. The block must
// hold at least GetCreateSize bytes for the same request.
ShapeElement Shape::CreateAt(unsigned char* at, const BlockExtent& block,
                             const CreateStruct& request) {
    Placer placer;
    ShapeElement previous;
    for (const ElementKindOps& ops : ElementKindTable()) {
        const int kind = ops.kind;
        if ((request.elementMask & kind) == 0) {
            continue;
        }
        const int64_t offset = placer.Place(kind, kind == kKindClut && request.clutNoData != 0);
        ShapeElement element = CreateKindAt(kind, at + offset, block, request);
        if (previous) {
            previous.SetNext(element);
        }
        placer.end = offset + CreateSizeOf(kind, request);
        previous = element;
    }
    return previous;
}

Shape Shape::Create(const CreateStruct& request, int flags) {
    const BlockExtent extent =
        AllocShapeBlock("cr_shp", GetCreateSize(request), flags, "shpcreate", 785);
    unsigned char* block = extent.begin;
    if (block == nullptr) {
        return {};
    }
    CreateAt(block, extent, request);
    ShapeElement first(block, extent);
    // Set after the chain is written, so it stands whatever the element's creation stored there.
    first.SetOwnedFlag(1);
    return Shape(block, extent);
}

namespace {

// One element of a compound clone: cloned from `source`, or created from
// the request when `source` is null, at `offset` in the new block.
struct CompoundStep {
    ShapeElement source;
    int kind;
    int64_t offset;
};

// The elements a compound clone writes, where, and the bytes they take;
// false when the chain holds an element of unrecognised kind.
bool PlanCompound(const ShapeElement& first, const CreateStruct& request, int flag,
                  std::vector<CompoundStep>* steps, int64_t* end) {
    Placer placer;
    int remaining = request.elementMask;
    bool recognised = true;
    for (ShapeElement e = first; e; e = e.GetNext()) {
        const int kind = e.GetElementType();
        // An unrecognised kind makes the result false, but planning goes on with the elements that
        // can be placed.
        recognised = recognised && kind != kKindUnknown;
        if (!IsPlaceable(kind)) {
            continue;
        }
        const bool requested = (remaining & kind) != 0;
        // The bit is cleared at the first match, so a second element of the same kind counts as
        // not requested and is cloned. Whatever is left after the walk is a kind the chain lacks.
        remaining &= ~kind;
        if (requested && flag == kCompoundDrop) {
            continue;
        }
        const bool create = requested && flag == kCompoundReplace;
        const int64_t at = placer.Place(kind, false);
        steps->push_back({create ? ShapeElement() : e, kind, at});
        placer.end = at + (create ? CreateSizeOf(kind, request) : CloneSizeOf(e));
    }
    if (flag == kCompoundAppend || flag == kCompoundReplace) {
        // Missing kinds go after the existing elements, in table order. Dropping never gets here,
        // since it adds nothing.
        for (const ElementKindOps& ops : ElementKindTable()) {
            if ((remaining & ops.kind) != 0) {
                const int64_t at = placer.Place(ops.kind, false);
                steps->push_back({ShapeElement(), ops.kind, at});
                placer.end = at + CreateSizeOf(ops.kind, request);
            }
        }
    }
    *end = placer.end;
    return recognised;
}

}  // namespace

int Shape::GetCompoundSize(const CreateStruct& request, int flag) const {
    std::vector<CompoundStep> steps;
    int64_t end = 0;
    if (!PlanCompound(First(), request, flag, &steps, &end) || end > INT32_MAX) {
        return 0;
    }
    return static_cast<int>(end);
}

ShapeElement Shape::CompoundCloneAt(unsigned char* at, const BlockExtent& block,
                                    const CreateStruct& request, int flag) const {
    std::vector<CompoundStep> steps;
    int64_t end = 0;
    // The plan's result is not looked at here; GetCompoundSize is the call that turns an
    // unrecognised element into a size of 0.
    PlanCompound(First(), request, flag, &steps, &end);
    ShapeElement previous;
    for (const CompoundStep& step : steps) {
        const ShapeElement element =
            step.source ? CloneKindAt(step.source, at + step.offset, block)
                        : CreateKindAt(step.kind, at + step.offset, block, request);
        if (previous) {
            previous.SetNext(element);
        }
        previous = element;
    }
    if (previous) {
        // Every earlier element has had SetNext called on it, but the last has not, so this word
        // is zeroed rather than left as cloning wrote it.
        previous.SetWord(4, 0);
    }
    return previous;
}

// `flag` selects how the requested kinds are treated, while `flags` goes to the allocator.
Shape Shape::CompoundClone(const CreateStruct& request, int flag, int flags) const {
    const BlockExtent extent =
        AllocShapeBlock("cl_shp", GetCompoundSize(request, flag), flags, "shpcompoundclone", 318);
    unsigned char* block = extent.begin;
    if (block == nullptr) {
        return {};
    }
    CompoundCloneAt(block, extent, request, flag);
    ShapeElement(block, extent).SetOwnedFlag(1);
    return Shape(block, extent);
}

unsigned char* Shape::GetPixelAdr(int x, int y, int level) const {
    const TextureElement texture = GetTexture();
    return texture ? texture.GetPixelAdr(x, y, level) : nullptr;
}

ARGB Shape::ReadARGBPixel(int x, int y, int level) const {
    const TextureElement texture = GetTexture();
    if (!texture) {
        // Without a texture the pixel reads as zero in all four channels, which a caller cannot
        // tell from a stored texel of that value.
        return ARGB(0, 0, 0, 0);
    }
    const ClutElement clut = GetClut();
    // The palette is optional; a null pointer tells the texture that the shape has none.
    return texture.ReadARGBPixel(x, y, level, clut ? &clut : nullptr);
}

int Shape::InPlaceSwizzle() {
    TextureElement texture = GetTexture();
    return texture ? texture.InPlaceSwizzle() : 0;
}

}  // namespace KilnShape
