#include "ui/host/vex_geometry_reader.h"

#include <bit>
#include <cmath>

#include "core/files/ByteOrder.h"

namespace {

class GeoReader {
public:
    GeoReader(const uint8_t* image, uint32_t size) : mImage(image), mSize(image ? size : 0) {}

    // True when `length` bytes from `offset` lie inside the file.
    bool Fits(uint32_t offset, uint64_t length) const {
        return offset <= mSize && length <= uint64_t(mSize - offset);
    }
    uint32_t Word(uint32_t offset) const {
        return static_cast<uint32_t>(JX::Endian::big_get(mImage + offset, 4));
    }
    int32_t Int(uint32_t offset) const { return static_cast<int32_t>(Word(offset)); }
    float Float(uint32_t offset) const { return std::bit_cast<float>(Word(offset)); }

    bool Element(uint32_t at, tVexGeoElement& out) const {
        if (at == 0 || !Fits(at, kVexGeoSolidElementBytes)) {
            return false;
        }
        out.kind = Int(at);
        if (out.kind != 1 && !IsVexBitmapFill(out.kind)) {
            // Kinds the host does not draw: nothing more is read.
            return true;
        }
        const int32_t stripCount = Int(at + 4);
        const uint32_t data = Word(at + 8);
        out.colour = Word(at + 12);
        if (IsVexBitmapFill(out.kind)) {
            if (!Fits(at, kVexGeoBitmapElementBytes)) {
                return false;
            }
            out.textureId = Int(at + 16);
            VexMatrix& m = out.textureMatrix;
            float* fields[6] = {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty};
            for (uint32_t i = 0; i < 6; ++i) {
                *fields[i] = Float(at + 20 + 4 * i);
            }
        }
        if (stripCount < 0) {
            return false;
        }
        if (stripCount == 0) {
            return true;
        }
        // Each strip takes at least its count word.
        if (data == 0 || !Fits(data, uint64_t(stripCount) * 4)) {
            return false;
        }
        uint32_t p = data;
        for (int32_t s = 0; s < stripCount; ++s) {
            if (!Fits(p, 4)) {
                return false;
            }
            const float stored = Float(p);
            p += 4;
            // NaN, negative or larger than the file could hold: refused
            // before anything is sized by it.
            if (!(stored >= 0.0f) || stored > float(mSize)) {
                return false;
            }
            const auto count = static_cast<uint32_t>(std::trunc(stored));
            if (!Fits(p, uint64_t(count) * 8)) {
                return false;
            }
            std::vector<tVexGeoPoint>& strip = out.strips.emplace_back();
            strip.resize(count);
            for (uint32_t v = 0; v < count; ++v) {
                strip[v] = {Float(p), Float(p + 4)};
                p += 8;
            }
        }
        return true;
    }

    bool Shapes(std::vector<tVexGeoShape>& shapes) const {
        if (!Fits(0, kVexGeoHeaderBytes)) {
            return false;
        }
        const int32_t count = Int(kVexGeoShapeCount);
        const uint32_t table = Word(kVexGeoShapeTable);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        if (table == 0 || !Fits(table, uint64_t(count) * kVexGeoShapeRecordBytes)) {
            return false;
        }
        shapes.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t record = table + uint32_t(i) * kVexGeoShapeRecordBytes;
            tVexGeoShape& shape = shapes.emplace_back();
            shape.id = Int(record);
            const int32_t elements = Int(record + 4);
            const uint32_t list = Word(record + 8);
            if (elements < 0) {
                return false;
            }
            if (elements == 0) {
                continue;
            }
            if (list == 0 || !Fits(list, uint64_t(elements) * 4)) {
                return false;
            }
            shape.elements.resize(size_t(elements));
            for (int32_t e = 0; e < elements; ++e) {
                if (!Element(Word(list + uint32_t(e) * 4), shape.elements[size_t(e)])) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    const uint8_t* mImage;
    uint32_t mSize;
};

}  // namespace

bool DecodeVexGeometry(const uint8_t* image, uint32_t size, std::vector<tVexGeoShape>& shapes) {
    shapes.clear();
    if (!GeoReader(image, size).Shapes(shapes)) {
        shapes.clear();
        return false;
    }
    return true;
}
