#pragma once

// The small elements of a shape: clip values, hot spots, an extension block
// and a comment. The library stores and copies their words without reading
// meaning into them.

#include "render/shape/ShapeElement.h"

namespace KilnShape {

class ClipElement : public ShapeElement {
public:
    ClipElement() = default;
    explicit ClipElement(const ShapeElement& element) : ShapeElement(element) {}
    static int GetCreateSize(const CreateStruct& request);
    static ClipElement CreateAt(unsigned char* at, const BlockExtent& block,
                                const CreateStruct& request);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(ClipElement at) const;
};

class HotSpotsElement : public ShapeElement {
public:
    HotSpotsElement() = default;
    explicit HotSpotsElement(const ShapeElement& element) : ShapeElement(element) {}
    static int GetCreateSize(const CreateStruct& request);
    static HotSpotsElement CreateAt(unsigned char* at, const BlockExtent& block,
                                    const CreateStruct& request);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(HotSpotsElement at) const;
};

class JxglElement : public ShapeElement {
public:
    JxglElement() = default;
    explicit JxglElement(const ShapeElement& element) : ShapeElement(element) {}
    static int GetCreateSize(const CreateStruct& request);
    static JxglElement CreateAt(unsigned char* at, const BlockExtent& block,
                                const CreateStruct& request);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(JxglElement at) const;
};

class CommentElement : public ShapeElement {
public:
    CommentElement() = default;
    explicit CommentElement(const ShapeElement& element) : ShapeElement(element) {}
    static int GetCreateSize(const CreateStruct& request);
    static CommentElement CreateAt(unsigned char* at, const BlockExtent& block,
                                   const CreateStruct& request);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(CommentElement at) const;
    // The text's length up to its NUL inside the data (the data size when
    // there is none).
    int GetTextLength() const;
};

}  // namespace KilnShape
