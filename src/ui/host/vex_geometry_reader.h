#pragma once

// Reads a movie's geometry file (".geo"): big-endian, offsets from the start
// of the file, 0 meaning none. The file comes from the disc, so every offset,
// count and stored vertex count is checked against the file's size before it
// is used; the whole file is decoded into native records at once and a file
// that fails any check gives no shapes at all. The bytes are never written,
// so a geometry kept for later hand-overs decodes the same every time.

#include <cstdint>
#include <vector>

#include "ui/vex/VexMatrix.h"

struct tVexGeoPoint {
    float x;
    float y;
};

struct tVexGeoElement {
    // 1 solid fill, 4 or 5 bitmap fill; other kinds carry nothing more.
    int32_t kind = 0;
    uint32_t colour = 0;
    int32_t textureId = 0;
    VexMatrix textureMatrix;
    std::vector<std::vector<tVexGeoPoint>> strips;
};

struct tVexGeoShape {
    int32_t id = 0;
    std::vector<tVexGeoElement> elements;
};

// Header fields the host reads.
constexpr uint32_t kVexGeoShapeCount = 24;
constexpr uint32_t kVexGeoShapeTable = 28;
constexpr uint32_t kVexGeoHeaderBytes = 32;
constexpr uint32_t kVexGeoShapeRecordBytes = 12;
constexpr uint32_t kVexGeoSolidElementBytes = 16;
constexpr uint32_t kVexGeoBitmapElementBytes = 44;

constexpr bool IsVexBitmapFill(int32_t kind) {
    return kind == 4 || kind == 5;
}

// The shapes of the file, in file order. False (and no shapes) for a file
// that is too short or holds an offset, count or vertex count outside it.
bool DecodeVexGeometry(const uint8_t* image, uint32_t size, std::vector<tVexGeoShape>& shapes);
