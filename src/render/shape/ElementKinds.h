#pragma once

// What the shape operations do with each element kind, in one table: its
// create size, creating it from a request, cloning it and describing it. The
// table lists the kinds in the chain order of created shapes.

#include <algorithm>
#include <span>

#include "render/shape/ShapeElement.h"

namespace KilnShape {

struct ElementKindOps {
    int kind;
    int (*createSize)(const CreateStruct& request);
    ShapeElement (*createAt)(unsigned char* at, const BlockExtent& block,
                             const CreateStruct& request);
    void (*cloneAt)(const ShapeElement& source, const ShapeElement& target);
    void (*fill)(const ShapeElement& element, CreateStruct* request);
};

std::span<const ElementKindOps> ElementKindTable();
// The entry of a kind; null for kind 1 and unrecognised kinds.
const ElementKindOps* OpsOfKind(int kind);

// A new owned element of its own block, created from the request; null when
// the size is 0 or memory is out.
template <typename Element>
Element CreateOwned(const CreateStruct& request, int flags, const char* name, const char* file,
                    int line) {
    const BlockExtent block =
        AllocShapeBlock(name, Element::GetCreateSize(request), flags, file, line);
    if (block.begin == nullptr) {
        return {};
    }
    Element element = Element::CreateAt(block.begin, block, request);
    element.SetOwnedFlag(1);
    return element;
}

// A new owned copy of an element in its own block, big enough for both what
// the source holds and what its fields call for; it ends its chain.
template <typename Element>
Element CloneOwned(const Element& source, int flags, const char* name, const char* file, int line) {
    CreateStruct request;
    source.FillCreateStruct(&request);
    const int size =
        std::max(source.GetDataSize() + kLongHeaderBytes, Element::GetCreateSize(request));
    const BlockExtent block = AllocShapeBlock(name, size, flags, file, line);
    if (block.begin == nullptr) {
        return {};
    }
    Element clone(ShapeElement(block.begin, block));
    source.CloneAt(clone);
    clone.SetOwnedFlag(1);
    clone.SetWord(4, 0);
    return clone;
}

}  // namespace KilnShape
