#pragma once

// What the shape operations do with each element kind, in one table: its
// create size, creating it from a request, cloning it and describing it. The
// table lists the kinds in the chain order of created shapes.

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

}  // namespace KilnShape
