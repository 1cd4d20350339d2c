/*
 * Turns vertices of the command stream into InputVertex values by two paths that follow the same
 * layout rules. LoadVertex looks at the descriptor and the format for each value; the planned path
 * works them out once in MakeVertexPlan and then calls one reader per attribute. A planned
 * primitive takes its plan from KeptVertexPlan, binds it to an InputVertex and to the arrays'
 * memory with StartPlannedVertices, and then reads each vertex with LoadPlannedVertex, which hands
 * values that reach past their array to LoadPlannedValueCutShort. Stride and plan are kept per
 * thread and made again when the descriptor or the format's contents differ from the last ones.
 * Where no plan can be made, the stride is still given and LoadVertex does the reading.
 */
#include "gx/vertex_loader.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace gx {

namespace {

// Bytes of one component by type. Types 5 to 7 count nothing, which fits ReadComponents: it takes
// no bytes for them and gives zeros.
constexpr uint32_t kTypeSize[8] = {1, 1, 2, 2, 4, 0, 0, 0};
// Bytes of one colour by format. Formats 6 and 7 count nothing in the stride although ReadColour
// takes four bytes for them, a difference MakeVertexPlan has to look for.
constexpr uint32_t kColourSize[8] = {2, 3, 4, 2, 3, 4, 0, 0};

uint32_t ComponentCount(uint32_t attributeKind, const AttributeFormat& f) {
    switch (attributeKind) {
        case 0:  // position
            return f.count ? 3 : 2;
        case 1:  // normal
            return 3;
        default:  // texture coordinate
            return f.count ? 2 : 1;
    }
}

// Three components of type 3 give 3 * 2 = 6 bytes. The mask keeps the lookup inside the
// eight-entry table.
uint32_t ValueSize(uint32_t attributeKind, const AttributeFormat& f) {
    return ComponentCount(attributeKind, f) * kTypeSize[f.type & 7];
}

// Zero for an absent attribute (0) and for a direct one (1), neither of which has an index in the
// vertex.
uint32_t IndexSize(uint8_t type) {
    return type == 2 ? 1 : type == 3 ? 2 : 0;
}

// What the attribute adds to the vertex in the stream: an indexed one adds its index, whatever its
// value's size, and an absent one adds nothing.
uint32_t AttributeSize(uint8_t descriptor, uint32_t valueSize) {
    if (descriptor == 1) {
        return valueSize;
    }
    return IndexSize(descriptor);
}

// `count` components of one type from a reader (`byte`, `half`, `word`,
// big-endian), each scaled (floats are read as they are).
template <typename In>
void ReadComponents(In& in, uint8_t type, float scale, int count, float* out) {
    // The types are 0 unsigned byte, 1 signed byte, 2 unsigned half, 3 signed half and 4 float.
    // The signed ones are cast before the conversion to float, so byte 0xFF gives -1 and not 255.
    switch (type) {
        case 0:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float>(in.byte()) * scale;
            break;
        case 1:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float>(static_cast<int8_t>(in.byte())) * scale;
            break;
        case 2:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float>(in.half()) * scale;
            break;
        case 3:
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float>(static_cast<int16_t>(in.half())) * scale;
            break;
        case 4:
            for (int i = 0; i < count; ++i)
                out[i] = std::bit_cast<float>(in.word());
            break;
        default:
            for (int i = 0; i < count; ++i)
                out[i] = 0.0f;
            break;
    }
}

// Reads the components of one attribute value from the command stream or from
// array memory, both big-endian.
class Source {
public:
    // A stream pointer selects stream reads; without one the same calls read the array with its
    // bound.
    explicit Source(ByteReader* stream) : stream_(stream) {}
    Source(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() {
        if (stream_) {
            return stream_->u8();
        }
        // The position moves on past the end too, as that is how ranShort learns that bytes were
        // missing.
        return position_ < size_ ? data_[position_++] : (position_++, 0);
    }
    uint16_t half() {
        if (stream_) {
            return stream_->u16();
        }
        uint16_t value = 0;
        // A half that is cut by the end reads as zero as a whole. With 3 bytes, the second half
        // needs bytes 2 and 3, so it gives 0 and leaves the position at 4, past the size.
        if (position_ + 2 <= size_) {
            value = static_cast<uint16_t>(data_[position_] << 8 | data_[position_ + 1]);
        }
        position_ += 2;
        return value;
    }
    uint32_t word() {
        if (stream_) {
            return stream_->u32();
        }
        uint32_t value = 0;
        if (position_ + 4 <= size_) {
            value = uint32_t{data_[position_]} << 24 | uint32_t{data_[position_ + 1]} << 16 |
                    uint32_t{data_[position_ + 2]} << 8 | data_[position_ + 3];
        }
        position_ += 4;
        return value;
    }

    // True when an array read ran past the array's bound (zeros were read).
    bool ranShort() const { return stream_ == nullptr && position_ > size_; }

    // Successive calls give successive components, as the position is kept in the source or in its
    // stream.
    float component(uint8_t type, float scale) {
        float value = 0.0f;
        ReadComponents(*this, type, scale, 1, &value);
        return value;
    }

private:
    ByteReader* stream_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};

// The value of one unit with `frac` fraction bits: frac 8 gives 1/256, so a raw 384 becomes 1.5.
// The mask keeps the shift below 32, past which it would be undefined.
float FracScale(uint8_t frac) {
    return 1.0f / static_cast<float>(1u << (frac & 31));
}

template <typename In>
Rgba ReadColour(In& in, uint8_t type) {
    // Alpha starts at 255 and stays so for the formats that carry none (0, 1 and 2).
    Rgba c{0, 0, 0, 255};
    switch (type) {
        case 0: {  // RGB565
            uint16_t v = in.half();
            // Scales five bits to the full byte range, rounding down: 31 gives 255 and 16 gives
            // 4080 / 31 = 131.
            c.r = static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31);
            c.g = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
            c.b = static_cast<uint8_t>((v & 31) * 255 / 31);
            break;
        }
        case 1:  // RGB8
            c.r = in.byte();
            c.g = in.byte();
            c.b = in.byte();
            break;
        case 2:  // RGBX8
            c.r = in.byte();
            c.g = in.byte();
            c.b = in.byte();
            // The fourth byte is unused but must be taken, or the next attribute in the stream
            // would start one byte early.
            in.byte();
            break;
        case 3: {  // RGBA4
            uint16_t v = in.half();
            // Times 17 repeats the four bits in both halves of the byte: 8 gives 136 (0x88) and 15
            // gives 255.
            c.r = static_cast<uint8_t>(((v >> 12) & 15) * 17);
            c.g = static_cast<uint8_t>(((v >> 8) & 15) * 17);
            c.b = static_cast<uint8_t>(((v >> 4) & 15) * 17);
            c.a = static_cast<uint8_t>((v & 15) * 17);
            break;
        }
        case 4: {  // RGBA6
            // Four six-bit channels packed in three bytes, red in the top bits; gathered into one
            // 24-bit number first, as the channels cross byte borders.
            uint32_t v = uint32_t{in.byte()} << 16;
            v |= uint32_t{in.byte()} << 8;
            v |= in.byte();
            c.r = static_cast<uint8_t>(((v >> 18) & 63) * 255 / 63);
            c.g = static_cast<uint8_t>(((v >> 12) & 63) * 255 / 63);
            c.b = static_cast<uint8_t>(((v >> 6) & 63) * 255 / 63);
            c.a = static_cast<uint8_t>((v & 63) * 255 / 63);
            break;
        }
        default:  // RGBA8
            c.r = in.byte();
            c.g = in.byte();
            c.b = in.byte();
            c.a = in.byte();
            break;
    }
    return c;
}

// Resolves the array element of an indexed attribute.
Source ArraySource(const GpuState& state, const AddressMap& memory, uint32_t array,
                   uint32_t index) {
    const ArrayBinding& binding = state.arrays[array];
    MemorySpan span = memory.Resolve32(binding.base);
    // Multiplied in 64 bits, so that a large index and stride cannot wrap round to an offset
    // inside the span.
    uint64_t offset = uint64_t{index} * binding.stride;
    // An empty source still lets the caller read its components: they come out as zeros, and
    // ranShort then reports them.
    if (!span.valid() || offset >= span.size) {
        return Source(nullptr, 0);
    }
    return Source(span.data + offset, span.size - static_cast<size_t>(offset));
}

// Leaves `index` as it was when the stream is too short.
bool ReadIndex(ByteReader& in, uint8_t descriptor, uint32_t& index) {
    if (descriptor == 2) {
        if (!in.has(1)) {
            return false;
        }
        index = in.u8();
    } else {
        if (!in.has(2)) {
            return false;
        }
        index = in.u16();
    }
    return true;
}

// Reads values whose bytes are all there (checked once for the whole
// value), in the same big-endian order as Source.
class UncheckedBytes {
public:
    explicit UncheckedBytes(const uint8_t* data) : data_(data) {}
    uint8_t byte() { return *data_++; }
    uint16_t half() {
        const auto value = static_cast<uint16_t>(data_[0] << 8 | data_[1]);
        data_ += 2;
        return value;
    }
    uint32_t word() {
        const uint32_t value = uint32_t{data_[0]} << 24 | uint32_t{data_[1]} << 16 |
                               uint32_t{data_[2]} << 8 | data_[3];
        data_ += 4;
        return value;
    }

private:
    const uint8_t* data_;
};

// The bounded counterpart of Attribute::read: it finds the place in `out` from the slot instead of
// from the bound destination, and can read from a Source, which a Reader's plain byte pointer does
// not allow.
template <typename In>
void ReadPlannedValue(const VertexPlan::Attribute& a, In& in, InputVertex& out) {
    switch (a.slot) {
        case VertexPlan::Slot::Position:
            ReadComponents(in, a.type, a.scale, a.components, out.position);
            if (a.components == 2) {
                out.position[2] = 0.0f;
            }
            break;
        case VertexPlan::Slot::Normal:
            ReadComponents(in, a.type, a.scale, 3, out.normal);
            break;
        case VertexPlan::Slot::Colour0:
            out.colour[0] = ReadColour(in, a.type);
            break;
        case VertexPlan::Slot::Colour1:
            out.colour[1] = ReadColour(in, a.type);
            break;
        case VertexPlan::Slot::TexCoord: {
            float* coordinate = out.texCoord[a.texCoord];
            ReadComponents(in, a.type, a.scale, a.components, coordinate);
            if (a.components == 1) {
                coordinate[1] = 0.0f;
            }
            break;
        }
    }
}

// One component of a type known when the plan is made.
template <int Type>
float ComponentAt(const uint8_t* p, float scale) {
    // The last branch is the float, which ignores the scale. ReadFloats calls this for types up to
    // 4, so a type with no size does not end up there.
    if constexpr (Type == 0) {
        return static_cast<float>(p[0]) * scale;
    } else if constexpr (Type == 1) {
        return static_cast<float>(static_cast<int8_t>(p[0])) * scale;
    } else if constexpr (Type == 2) {
        return static_cast<float>(static_cast<uint16_t>(p[0] << 8 | p[1])) * scale;
    } else if constexpr (Type == 3) {
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]))) *
               scale;
    } else {
        return std::bit_cast<float>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 |
                                    uint32_t{p[2]} << 8 | p[3]);
    }
}

// `Count` components of `Type` and then `Zeros` zeros (the value's parts a
// short count leaves out); a type with no size reads nothing and gives zeros.
template <int Type, int Count, int Zeros>
void ReadFloats(const uint8_t* bytes, float scale, void* destination) {
    auto* out = static_cast<float*>(destination);
    if constexpr (Type <= 4) {
        // Must agree with kTypeSize, from which the plan takes the value size that is checked
        // against the array's end. Three components of type 2 lie at bytes 0, 2 and 4 and take 6
        // in all.
        constexpr int kSize = Type <= 1 ? 1 : Type <= 3 ? 2 : 4;
        for (int i = 0; i < Count; ++i) {
            out[i] = ComponentAt<Type>(bytes + i * kSize, scale);
        }
        for (int i = Count; i < Count + Zeros; ++i) {
            out[i] = 0.0f;
        }
    } else {
        for (int i = 0; i < Count + Zeros; ++i) {
            out[i] = 0.0f;
        }
    }
}

// The scale goes unnamed, as colours have none; it is there so that the function fits
// VertexPlan::Reader like the float readers.
template <int Format>
void ReadColourValue(const uint8_t* bytes, float, void* destination) {
    UncheckedBytes in(bytes);
    *static_cast<Rgba*>(destination) = ReadColour(in, Format);
}

// The reader of `count` components of `type` followed by `zeros` zeros.
template <int Count, int Zeros>
VertexPlan::Reader FloatReader(uint8_t type) {
    // Turns the type known at run time into a template argument once, when the plan is made, so
    // that the reader itself has no switch on it. Types 5 to 7 share the reader that gives zeros.
    switch (type) {
        case 0:
            return ReadFloats<0, Count, Zeros>;
        case 1:
            return ReadFloats<1, Count, Zeros>;
        case 2:
            return ReadFloats<2, Count, Zeros>;
        case 3:
            return ReadFloats<3, Count, Zeros>;
        case 4:
            return ReadFloats<4, Count, Zeros>;
        default:
            return ReadFloats<5, Count, Zeros>;
    }
}

// Goes by the slot, type and component count, so these must be set in the attribute first. Both
// colour slots leave the first switch and are chosen by format in the second.
VertexPlan::Reader ReaderOf(const VertexPlan::Attribute& a) {
    switch (a.slot) {
        case VertexPlan::Slot::Position:
            return a.components == 3 ? FloatReader<3, 0>(a.type) : FloatReader<2, 1>(a.type);
        case VertexPlan::Slot::Normal:
            return FloatReader<3, 0>(a.type);
        case VertexPlan::Slot::TexCoord:
            return a.components == 2 ? FloatReader<2, 0>(a.type) : FloatReader<1, 1>(a.type);
        default:
            break;
    }
    switch (a.type) {
        case 0:
            return ReadColourValue<0>;
        case 1:
            return ReadColourValue<1>;
        case 2:
            return ReadColourValue<2>;
        case 3:
            return ReadColourValue<3>;
        case 4:
            return ReadColourValue<4>;
        default:  // RGBA8, and the formats past it read as RGBA8
            return ReadColourValue<5>;
    }
}

}  // namespace

// Attributes are added in the order their bytes have in the vertex: matrix indexes, position,
// normal, colours, texture coordinates. Each offset is the sum of what came before, so a change of
// order here must be made in LoadVertex too. After a false return the plan is incomplete and must
// not be used for reading.
bool MakeVertexPlan(const GpuState& state, uint32_t format, VertexPlan& plan) {
    const VertexDescriptor& d = state.vcd;
    const VertexFormat& f = state.vat[format & 7];
    plan.positionMatrixIndex = false;
    plan.texMatrixIndexes = 0;
    plan.attributeCount = 0;
    uint32_t offset = 0;
    if (d.positionMatrixIndex) {
        plan.positionMatrixIndex = true;
        ++offset;
    }
    for (int i = 0; i < 8; ++i) {
        if (d.texMatrixIndex[i]) {
            plan.texMatrixIndexes = static_cast<uint8_t>(plan.texMatrixIndexes | 1u << i);
            ++offset;
        }
    }
    // `valueSize` is what reading the value takes, `strideSize` what the
    // vertex's stride counts for it.
    auto add = [&](VertexPlan::Slot slot, int texCoord, uint8_t descriptor, uint32_t array,
                   uint8_t type, int components, uint32_t valueSize, uint32_t strideSize,
                   float scale) {
        // An absent attribute gets no entry and moves no offset, but does not stop the plan.
        if (descriptor == 0) {
            return true;
        }
        // Types past the registers' three bits (a state set by hand) are
        // sized and read by different rules: LoadVertex reads them.
        if (descriptor > 3 || type > 7 || (descriptor == 1 && valueSize != strideSize)) {
            return false;
        }
        // Position, normal, two colours and eight coordinates make at most 12 entries, the size of
        // the array.
        VertexPlan::Attribute& a = plan.attributes[plan.attributeCount++];
        a.slot = slot;
        a.texCoord = static_cast<uint8_t>(texCoord);
        a.descriptor = descriptor;
        a.type = type;
        a.components = static_cast<uint8_t>(components);
        // Fits a byte: the longest planned vertex is 9 matrix indexes, 12 bytes each of position
        // and normal, 8 of colours and 64 of coordinates, 105 in all.
        a.offset = static_cast<uint8_t>(offset);
        a.valueSize = static_cast<uint8_t>(valueSize);
        a.scale = scale;
        a.arrayIndex = static_cast<uint8_t>(array);
        a.read = ReaderOf(a);
        // Left empty here, as these depend on the primitive and not on the format;
        // StartPlannedVertices fills them in.
        a.array = MemorySpan{};
        a.arrayStride = 0;
        a.destination = nullptr;
        offset += descriptor == 1 ? valueSize : IndexSize(descriptor);
        return true;
    };

    const uint32_t positionSize = ValueSize(0, f.position);
    bool planned =
        add(VertexPlan::Slot::Position, 0, d.position, 0, f.position.type, f.position.count ? 3 : 2,
            positionSize, positionSize, FracScale(f.position.frac));
    {
        // The normal's scale follows its type, as LoadVertex's does.
        const uint8_t type = f.normal.type;
        // Normals have a fixed scale per type and do not use the format's fraction bits: a signed
        // byte of 64 and a signed half of 16384 both give 1.0.
        float scale = type == 1 ? 1.0f / 64.0f : type == 3 ? 1.0f / 16384.0f : 1.0f;
        if (type == 0) {
            scale = 1.0f / 128.0f;
        } else if (type == 2) {
            scale = 1.0f / 32768.0f;
        }
        const uint32_t size = ValueSize(1, f.normal);
        planned =
            planned && add(VertexPlan::Slot::Normal, 0, d.normal, 1, type, 3, size, size, scale);
    }
    for (int i = 0; i < 2; ++i) {
        const uint8_t type = f.colour[i].type;
        // A format past RGBA8 reads as RGBA8 but counts no bytes.
        const uint32_t read = type < 6 ? kColourSize[type] : 4;
        const auto slot = i == 0 ? VertexPlan::Slot::Colour0 : VertexPlan::Slot::Colour1;
        // Format 6 reads 4 bytes but counts 0, so a direct colour of it ends the plan, while an
        // indexed one is planned: its four bytes lie in the array and the vertex holds just the
        // index.
        planned = planned && add(slot, 0, d.colour[i], 2 + static_cast<uint32_t>(i), type, 0, read,
                                 kColourSize[type & 7], 1.0f);
    }
    for (int i = 0; i < 8; ++i) {
        const AttributeFormat& t = f.texCoord[i];
        const uint32_t size = ValueSize(2, t);
        planned = planned &&
                  add(VertexPlan::Slot::TexCoord, i, d.texCoord[i], 4 + static_cast<uint32_t>(i),
                      t.type, t.count ? 2 : 1, size, size, FracScale(t.frac));
    }
    plan.stride = offset;
    return planned;
}

// Must run before a primitive's first LoadPlannedVertex, and again for a different `out`: the plan
// keeps pointers into `out`, which has to stay in place while vertices are read.
void StartPlannedVertices(const GpuState& state, const AddressMap& memory, VertexPlan& plan,
                          InputVertex& out, ResolvedArrays* resolved) {
    // Every member starts at zero: cleared in place (a cleared temporary
    // assigned was stored in parts and loaded whole, a stall each time).
    static_assert(std::is_trivially_copyable_v<InputVertex>);
    std::memset(static_cast<void*>(&out), 0, sizeof(InputVertex));
    // The state's matrices hold for the whole primitive unless its vertices bring their own
    // indexes, which LoadPlannedVertex writes over these.
    out.positionMatrix = static_cast<uint8_t>(state.positionMatrix);
    for (int i = 0; i < 8; ++i) {
        out.texMatrix[i] = state.texMatrix[i];
    }
    for (int i = 0; i < plan.attributeCount; ++i) {
        VertexPlan::Attribute& a = plan.attributes[i];
        if (a.descriptor != 1) {
            const ArrayBinding& binding = state.arrays[a.arrayIndex];
            // Taken from the binding each time, also when the memory is a kept one: two primitives
            // may share a base and differ in stride.
            a.arrayStride = binding.stride;
            const uint32_t bit = 1u << a.arrayIndex;
            if (resolved == nullptr) {
                a.array = memory.Resolve32(binding.base);
            } else if ((resolved->known & bit) != 0 &&
                       resolved->base[a.arrayIndex] == binding.base) {
                a.array = resolved->span[a.arrayIndex];
            } else {
                a.array = memory.Resolve32(binding.base);
                resolved->base[a.arrayIndex] = binding.base;
                resolved->span[a.arrayIndex] = a.array;
                resolved->known |= bit;
            }
        }
        switch (a.slot) {
            case VertexPlan::Slot::Position:
                a.destination = out.position;
                break;
            case VertexPlan::Slot::Normal:
                a.destination = out.normal;
                // Set once here, as a plan's attributes are the same for each vertex it reads.
                out.hasNormal = true;
                break;
            case VertexPlan::Slot::Colour0:
                a.destination = &out.colour[0];
                out.hasColour[0] = true;
                break;
            case VertexPlan::Slot::Colour1:
                a.destination = &out.colour[1];
                out.hasColour[1] = true;
                break;
            case VertexPlan::Slot::TexCoord:
                a.destination = out.texCoord[a.texCoord];
                break;
        }
    }
}

// Components before the array's end keep their values. With 10 bytes of memory and three halves at
// offset 6, the first two are read, the third is zero, and the position of 6 is past the 4 bytes
// left, so a short read is noted.
void LoadPlannedValueCutShort(const VertexPlan::Attribute& a, const AddressMap& memory,
                              uint64_t offset, InputVertex& out) {
    Source source = a.array.valid() && offset < a.array.size
                        ? Source(a.array.data + offset, a.array.size - static_cast<size_t>(offset))
                        : Source(nullptr, 0);
    ReadPlannedValue(a, source, out);
    // Asks the source instead of assuming a short read: a type with no size takes no bytes, so
    // nothing was missed.
    if (source.ranShort()) {
        memory.NoteShortRead("vertex array");
    }
}

namespace {

// A direct position of three floats, an 8-bit normal index and a direct RGBA8 colour give 12 + 1 +
// 4 = 17.
uint32_t CountStride(const GpuState& state, uint32_t format) {
    const VertexDescriptor& d = state.vcd;
    const VertexFormat& f = state.vat[format & 7];
    uint32_t size = d.positionMatrixIndex ? 1 : 0;
    for (bool present : d.texMatrixIndex) {
        size += present ? 1 : 0;
    }
    size += AttributeSize(d.position, ValueSize(0, f.position));
    size += AttributeSize(d.normal, ValueSize(1, f.normal));
    for (int i = 0; i < 2; ++i) {
        size += AttributeSize(d.colour[i], kColourSize[f.colour[i].type & 7]);
    }
    for (int i = 0; i < 8; ++i) {
        size += AttributeSize(d.texCoord[i], ValueSize(2, f.texCoord[i]));
    }
    return size;
}

// The stride and plan of the last descriptor and format looked at on this
// thread: a frame's primitives are mostly short (a few vertices each) and
// come in runs of one format, so the next primitive usually finds its own.
struct KeptLayout {
    bool valid = false;
    // Whether `plan` may be used; the stride holds either way.
    bool planned = false;
    uint32_t stride = 0;
    VertexDescriptor descriptor;
    VertexFormat format;
    VertexPlan plan;
};

// The kept copies are compared byte by byte, which is right only for types without padding:
// padding bytes could differ between equal values.
static_assert(std::has_unique_object_representations_v<VertexDescriptor>);
static_assert(std::has_unique_object_representations_v<VertexFormat>);

KeptLayout& LayoutOf(const GpuState& state, uint32_t format) {
    // One entry per thread needs no lock, but a call with another layout rewrites the stride and
    // plan behind references and pointers given out earlier on the thread.
    thread_local KeptLayout kept;
    const VertexFormat& f = state.vat[format & 7];
    // Compares the format's contents and not its number, so a format changed in place is noticed
    // and two equal formats share the entry.
    if (!kept.valid || std::memcmp(&kept.descriptor, &state.vcd, sizeof(VertexDescriptor)) != 0 ||
        std::memcmp(&kept.format, &f, sizeof(VertexFormat)) != 0) {
        kept.stride = CountStride(state, format);
        kept.planned = MakeVertexPlan(state, format, kept.plan);
        kept.descriptor = state.vcd;
        kept.format = f;
        kept.valid = true;
    }
    return kept;
}

}  // namespace

uint32_t VertexStride(const GpuState& state, uint32_t format) {
    return LayoutOf(state, format).stride;
}

// The pointer leads into this thread's kept layout. It is good until a lookup with another layout
// on the same thread, VertexStride included.
VertexPlan* KeptVertexPlan(const GpuState& state, uint32_t format) {
    KeptLayout& kept = LayoutOf(state, format);
    return kept.planned ? &kept.plan : nullptr;
}

// The stride is set even when the result is null, so the caller can go on with LoadVertex without
// a second lookup.
VertexPlan* KeptVertexPlan(const GpuState& state, uint32_t format, uint32_t& stride) {
    KeptLayout& kept = LayoutOf(state, format);
    stride = kept.stride;
    return kept.planned ? &kept.plan : nullptr;
}

bool LoadVertex(const GpuState& state, const AddressMap& memory, uint32_t format, ByteReader& in,
                InputVertex& out) {
    return LoadVertex(state, memory, format, VertexStride(state, format), in, out);
}

bool LoadVertex(const GpuState& state, const AddressMap& memory, uint32_t format, uint32_t stride,
                ByteReader& in, InputVertex& out) {
    const VertexDescriptor& d = state.vcd;
    const VertexFormat& f = state.vat[format & 7];
    // One check covers all of the vertex's direct values and indexes, and comes before the first
    // read: on false, `out` is unchanged and no part of the vertex has been taken.
    if (!in.has(stride)) {
        return false;
    }
    // Clears what an earlier vertex left, so absent attributes are zero and their flags false.
    out = InputVertex{};
    out.positionMatrix = static_cast<uint8_t>(state.positionMatrix);
    for (int i = 0; i < 8; ++i) {
        out.texMatrix[i] = state.texMatrix[i];
    }
    if (d.positionMatrixIndex) {
        // Keeps the low six bits, so the index is 0 to 63: a byte of 0x45 gives 5.
        out.positionMatrix = in.u8() & 63;
    }
    for (int i = 0; i < 8; ++i) {
        if (d.texMatrixIndex[i]) {
            out.texMatrix[i] = in.u8() & 63;
        }
    }

    // Reads one attribute, direct or through its array.
    auto attribute = [&](uint8_t descriptor, uint32_t array, auto&& read) {
        if (descriptor == 0) {
            return;
        }
        if (descriptor == 1) {
            Source source(&in);
            read(source);
            return;
        }
        uint32_t index = 0;
        // The result needs no look for descriptors 2 and 3, whose index bytes are part of the
        // stride checked above.
        ReadIndex(in, descriptor, index);
        Source source = ArraySource(state, memory, array, index);
        read(source);
        if (source.ranShort()) {
            memory.NoteShortRead("vertex array");
        }
    };

    // The calls from here on take bytes from the stream one after another, so their order is the
    // layout and must match CountStride and MakeVertexPlan.
    attribute(d.position, 0, [&](Source& s) {
        float scale = FracScale(f.position.frac);
        out.position[0] = s.component(f.position.type, scale);
        out.position[1] = s.component(f.position.type, scale);
        // With two components z is set to zero without a read, as the stream or the array holds no
        // third value.
        out.position[2] = f.position.count ? s.component(f.position.type, scale) : 0.0f;
    });
    attribute(d.normal, 1, [&](Source& s) {
        uint8_t type = f.normal.type;
        // The same scales as in MakeVertexPlan; a change to one must be made to the other, or the
        // two paths give different normals.
        float scale = type == 1 ? 1.0f / 64.0f : type == 3 ? 1.0f / 16384.0f : 1.0f;
        if (type == 0) {
            scale = 1.0f / 128.0f;
        } else if (type == 2) {
            scale = 1.0f / 32768.0f;
        }
        for (float& component : out.normal) {
            component = s.component(type, scale);
        }
        out.hasNormal = true;
    });
    for (int i = 0; i < 2; ++i) {
        // Array numbers follow the attributes: 0 position, 1 normal, 2 and 3 colours, 4 to 11
        // coordinates. The plan uses the same numbers.
        attribute(d.colour[i], 2 + i, [&](Source& s) {
            out.colour[i] = ReadColour(s, f.colour[i].type);
            out.hasColour[i] = true;
        });
    }
    for (int i = 0; i < 8; ++i) {
        attribute(d.texCoord[i], 4 + i, [&](Source& s) {
            float scale = FracScale(f.texCoord[i].frac);
            out.texCoord[i][0] = s.component(f.texCoord[i].type, scale);
            out.texCoord[i][1] =
                f.texCoord[i].count ? s.component(f.texCoord[i].type, scale) : 0.0f;
        });
    }
    return true;
}

}  // namespace gx
