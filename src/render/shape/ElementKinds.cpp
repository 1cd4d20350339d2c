/*
 * Builds the constant table that lets shape code act on an element whose kind is known only at run
 * time. Small templates wrap each element class's typed methods in functions of one signature, and
 * OpsOf gathers their addresses into a record.
 */
#include "render/shape/ElementKinds.h"

#include "render/shape/Shape.h"

namespace KilnShape {

namespace {

template <typename Element>
ShapeElement CreateAs(unsigned char* at, const BlockExtent& block, const CreateStruct& request) {
    return Element::CreateAt(at, block, request);
}

template <typename Element>
void CloneAs(const ShapeElement& source, const ShapeElement& target) {
    // The handles are rewrapped with no check of their kind here, so the caller must use the
    // record that matches the element.
    Element(source).CloneAt(Element(target));
}

template <typename Element>
void FillAs(const ShapeElement& element, CreateStruct* request) {
    Element(element).FillCreateStruct(request);
}

template <typename Element>
constexpr ElementKindOps OpsOf(int kind) {
    return {kind, &Element::GetCreateSize, &CreateAs<Element>, &CloneAs<Element>, &FillAs<Element>};
}

constexpr ElementKindOps kKinds[] = {
    OpsOf<TextureElement>(kKindTexture), OpsOf<ClutElement>(kKindClut),
    OpsOf<ClipElement>(kKindClip),       OpsOf<HotSpotsElement>(kKindHotSpots),
    OpsOf<JxglElement>(kKindJxgl),       OpsOf<CommentElement>(kKindComment),
};

}  // namespace

std::span<const ElementKindOps> ElementKindTable() {
    return kKinds;
}

const ElementKindOps* OpsOfKind(int kind) {
    for (const ElementKindOps& ops : kKinds) {
        // An exact match, not a mask test: 6, the texture and clut bits together, finds nothing.
        if (ops.kind == kind) {
            return &ops;
        }
    }
    return nullptr;
}

}  // namespace KilnShape
