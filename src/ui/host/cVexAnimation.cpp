/*
 * Builds the drawable geometry of a UI movie and renders it as triangle strips. Decoded shapes
 * become a tree: the animation owns the geometry, which owns shapes, which own units, which own
 * strips. The whole tree is allocated at load. A draw passes matrix, depth and colours from a
 * shape down to its units, which recompute their vertices from the stored points. Textures are
 * attached by id after the build, and destruction runs down the same tree.
 */
#include "ui/host/cVexAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/DrawState.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/vex/VexMatrix.h"

// Treats the point as a row vector, so the translation sits in row 3 and w decides whether it
// applies. With w = 1 and m[3][0] = 10 on an otherwise identity matrix, x = 2 becomes 12.
t4Vector VexTransformPoint(const t4Vector& p, const t4Matrix& m) {
    t4Vector out;
    out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
    out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
    out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
    out.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
    return out;
}

namespace {

// A colour transform may push a component out of 0..1 (the runtime does not
// clamp); it is clamped before it becomes a byte.
uint32_t VertexComponent(float colour, float scale, float translate) {
    // The half scale puts full intensity at 127, not 255: 1.0 gives 127.5, which the cast cuts to
    // 127. The clamp matters because converting a negative float to an unsigned integer is
    // undefined.
    const float c = std::clamp(colour * scale + translate, 0.0f, 1.0f) * 0.5f;
    return static_cast<uint32_t>(255.0f * c);
}

void FillColour(tVkVertex& v, const tARGB& colour, const tARGB& scale, const tARGB& translate) {
    v.colour[0] = VertexComponent(colour.r, scale.r, translate.r);
    v.colour[1] = VertexComponent(colour.g, scale.g, translate.g);
    v.colour[2] = VertexComponent(colour.b, scale.b, translate.b);
    v.colour[3] = VertexComponent(colour.a, scale.a, translate.a);
}

// The points are the fixed source in movie space. The vertices are scratch space of the same
// length, left for Draw to fill.
void BuildStrip(tVexStrip& strip, const std::vector<tVexGeoPoint>& points, bool overlay) {
    strip.count = static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX));
    strip.vertices = vexhost::NewArray<tVkVertex>(uint32_t(strip.count), overlay);
    strip.points = vexhost::NewArray<t2Vector>(uint32_t(strip.count), overlay);
    for (int32_t i = 0; i < strip.count; ++i) {
        strip.points[i].x = points[size_t(i)].x;
        strip.points[i].y = points[size_t(i)].y;
    }
}

void FreeStrip(tVexStrip& strip) {
    delete[] strip.vertices;
    delete[] strip.points;
    // Resetting to an empty strip leaves null pointers behind, so freeing the same strip again
    // does nothing.
    strip = tVexStrip();
}

// Renderer draws are queued only when a graphics manager runs (tools that
// read movies have none).
bool CanDraw() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->CurrentDrawState() != nullptr;
}

}  // namespace

cVexVectorUnit::cVexVectorUnit(const tVexGeoElement& element, bool overlay)
    : cVexRenderingUnit(element.kind), mColour(cVexIntegration::ConvertColour(element.colour)) {
    // Sizes are capped to what the signed 32-bit counters can hold.
    mStripCount = static_cast<int32_t>(std::min<size_t>(element.strips.size(), INT32_MAX));
    mStrips = vexhost::NewArray<tVexStrip>(uint32_t(mStripCount), overlay);
    for (int32_t s = 0; s < mStripCount; ++s) {
        BuildStrip(mStrips[s], element.strips[size_t(s)], overlay);
    }
}

cVexVectorUnit::~cVexVectorUnit() {
    for (int32_t s = 0; s < mStripCount; ++s) {
        FreeStrip(mStrips[s]);
    }
    delete[] mStrips;
}

void cVexVectorUnit::Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) {
    // Checked before anything else because the drawing below uses the graphics manager without
    // further tests.
    if (!CanDraw()) {
        return;
    }
    for (int32_t s = 0; s < mStripCount; ++s) {
        tVexStrip& strip = mStrips[s];
        for (int32_t i = 0; i < strip.count; ++i) {
            tVkVertex& v = strip.vertices[i];
            v.uv[0] = 0.0f;
            v.uv[1] = 0.0f;
            v.uv[2] = 1.0f;
            v.uv[3] = 0.0f;
            FillColour(v, mColour, scale, translate);
            // Positions are computed afresh from the points on each draw, so successive matrices
            // do not accumulate.
            v.pos = VexTransformPoint(t4Vector(strip.points[i].x, strip.points[i].y, depth, 1.0f),
                                      matrix);
        }
        // Texture -1 is also what a bitmap unit sets when it has nothing bound.
        TheGraphicsMan->SetTexture(-1, 0);
        TheGraphicsMan->RenderTriStrip(strip.count, strip.vertices, false, false);
    }
}

tVexRect cVexVectorUnit::GetBoundingRect(const t4Matrix& matrix) const {
    // Without this test the limits below could be returned as a rectangle. It looks at the first
    // strip to decide.
    if (mStripCount < 1 || mStrips[0].count < 1) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The minimum starts at the largest float and the maximum at its negative, so the first point
    // replaces both. std::numeric_limits<float>::min() would not do, as it is the smallest
    // positive value.
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (int32_t s = 0; s < mStripCount; ++s) {
        for (int32_t i = 0; i < mStrips[s].count; ++i) {
            const t2Vector& p = mStrips[s].points[i];
            const t4Vector q = VexTransformPoint(t4Vector(p.x, p.y, 0.0f, 1.0f), matrix);
            minX = std::min(minX, q.x);
            minY = std::min(minY, q.y);
            maxX = std::max(maxX, q.x);
            maxY = std::max(maxY, q.y);
        }
    }
    // The result is a corner and a size: points (0, 0) and (10, 5) moved by (2, 3) give 2, 3, 10,
    // 5.
    return {minX, minY, maxX - minX, maxY - minY};
}

cVexTextureUnit::cVexTextureUnit(const tVexGeoElement& element, bool overlay)
    : cVexRenderingUnit(element.kind),
      mColour(cVexIntegration::ConvertColour(element.colour)),
      mTextureId(element.textureId) {
    VexMatrix textureMatrix = element.textureMatrix;
    cVexIntegration::SetVexMatrix(mTextureMatrix, &textureMatrix);
    // A bitmap fill carries one strip; when it lists more the unit keeps the
    // last, and only that one is built.
    if (!element.strips.empty()) {
        // With no strips mStrip stays empty, and its count of 0 makes the loop in Draw pass over
        // it.
        BuildStrip(mStrip, element.strips.back(), overlay);
    }
}

cVexTextureUnit::~cVexTextureUnit() {
    FreeStrip(mStrip);
}

void cVexTextureUnit::SetGameTextureInfo(tVexTextureInfo* texture) {
    // The pointer is borrowed: the destructor frees the strip alone. The texture must stay alive
    // until it is unbound with null or the unit is gone.
    mTexture = texture;
    if (texture == nullptr) {
        mTextureMatrix = t4mat::Identity;
        return;
    }
    // Guarded: a texture of no size keeps the matrix as it is.
    for (int row = 0; row < 4; ++row) {
        // Column 0 yields u and column 1 yields v, so dividing them turns texel positions into
        // fractions of the texture. A point that maps to texel 32 of a 64-wide texture gets u =
        // 0.5. Row 3 is divided too, since the offset is in texels as well.
        if (texture->width != 0.0f) {
            mTextureMatrix.m[row][0] /= texture->width;
        }
        if (texture->height != 0.0f) {
            mTextureMatrix.m[row][1] /= texture->height;
        }
    }
}

void cVexTextureUnit::Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) {
    if (!CanDraw()) {
        return;
    }
    for (int32_t i = 0; i < mStrip.count; ++i) {
        tVkVertex& v = mStrip.vertices[i];
        const t2Vector& p = mStrip.points[i];
        // The texture coordinates come from the untransformed point, so the picture stays fixed to
        // the shape however the shape moves.
        const t4Vector uv = VexTransformPoint(t4Vector(p.x, p.y, 0.0f, 1.0f), mTextureMatrix);
        v.uv[0] = uv.x;
        v.uv[1] = uv.y;
        v.uv[2] = 1.0f;
        v.uv[3] = 0.0f;
        FillColour(v, mColour, scale, translate);
        v.pos = VexTransformPoint(t4Vector(p.x, p.y, depth, 1.0f), matrix);
    }
    TheGraphicsMan->SetTexture(mTexture != nullptr ? mTexture->id : -1, 0);
    DS_SET(*TheGraphicsMan->CurrentDrawState(), 0, CLAMP, 3u);
    TheGraphicsMan->RenderTriStrip(mStrip.count, mStrip.vertices, false, false);
}

cVexRenderingUnit* cVexRenderingUnitFactory::GenerateUnit(const tVexGeoElement& element,
                                                          bool overlay) {
    const int flags = vexhost::HeapFlag(overlay);
    cVexRenderingUnit* unit = nullptr;
    // The kind decides the class, and BindTexture later relies on this pairing for its cast. An
    // unknown kind returns null, which is not an error.
    if (element.kind == 1) {
        unit = new (flags) cVexVectorUnit(element, overlay);
    } else if (IsVexBitmapFill(element.kind)) {
        unit = new (flags) cVexTextureUnit(element, overlay);
    } else {
        return nullptr;
    }
    if (unit == nullptr) {
        vexhost::OutOfMemory("rendering unit", sizeof(cVexTextureUnit));
    }
    return unit;
}

cVexShape::~cVexShape() {
    for (int32_t i = 0; i < mUnitCount; ++i) {
        delete mUnits[i];
    }
    delete[] mUnits;
}

void cVexShape::Initialize(eVexShapeType type, const tVexGeoShape& shape, bool overlay) {
    mId = shape.id;
    mType = type;
    mUnitCount = static_cast<int32_t>(std::min<size_t>(shape.elements.size(), INT32_MAX));
    mUnits = vexhost::NewArray<cVexRenderingUnit*>(uint32_t(mUnitCount), overlay);
    for (int32_t i = 0; i < mUnitCount; ++i) {
        // Null results keep their place in the array, so units stay in element order, which is
        // also the draw order. Code that walks mUnits has to test for null.
        mUnits[i] = cVexRenderingUnitFactory::GenerateUnit(shape.elements[size_t(i)], overlay);
    }
}

void cVexShape::Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) {
    for (int32_t i = 0; i < mUnitCount; ++i) {
        if (mUnits[i] != nullptr) {
            mUnits[i]->Draw(matrix, depth, scale, translate);
        }
    }
}

bool cVexShape::BindTexture(int id, tVexTextureInfo* texture) {
    bool taken = false;
    for (int32_t i = 0; i < mUnitCount; ++i) {
        cVexRenderingUnit* unit = mUnits[i];
        if (unit == nullptr || !IsVexBitmapFill(unit->mKind)) {
            continue;
        }
        // The static cast is valid because GenerateUnit makes a cVexTextureUnit for these kinds.
        auto* bitmap = static_cast<cVexTextureUnit*>(unit);
        if (bitmap->mTextureId == id) {
            bitmap->SetGameTextureInfo(texture);
            // The loop goes on after a match, since several units may use the same texture id.
            taken = true;
        }
    }
    return taken;
}

cVexGeometryInfo::cVexGeometryInfo(const std::vector<tVexGeoShape>& shapes, bool overlay) {
    mShapeCount = static_cast<int32_t>(std::min<size_t>(shapes.size(), INT32_MAX));
    // The array is made of default-constructed shapes, and Initialize then gives each its id and
    // units. The cVexShape destructor releases the units when the array is deleted.
    mShapes = vexhost::NewArray<cVexShape>(uint32_t(mShapeCount), overlay);
    for (int32_t i = 0; i < mShapeCount; ++i) {
        mShapes[i].Initialize(kVexShapeGeometry, shapes[size_t(i)], overlay);
    }
}

cVexGeometryInfo::~cVexGeometryInfo() {
    delete[] mShapes;
}

cVexShape* cVexGeometryInfo::GetGEO(int id) const {
    for (int32_t i = 0; i < mShapeCount; ++i) {
        // If two shapes share an id, the first one wins. The pointer returned stays owned by this
        // object.
        if (mShapes[i].mId == id) {
            return &mShapes[i];
        }
    }
    return nullptr;
}

void cVexGeometryInfo::BindTexture(int id, tVexTextureInfo* texture) {
    for (int32_t i = 0; i < mShapeCount; ++i) {
        mShapes[i].BindTexture(id, texture);
    }
}

cVexAnimation::cVexAnimation(const char* name, char* movie, char* constants,
                             const uint8_t* geometry, uint32_t geometrySize, char* textures,
                             uint32_t texturesSize, bool ownsTextures, bool overlay)
    : mName(name != nullptr ? name : ""),
      mMovie(movie),
      mConstants(constants),
      mTextures(textures),
      mTexturesSize(texturesSize),
      mOwnsTextures(ownsTextures),
      mOverlay(overlay) {
    // Runs after the initialisers because it reads mName and mOverlay. The geometry bytes are
    // decoded here and the pointer is not stored.
    LoadGeometry(geometry, geometrySize);
}

cVexAnimation::~cVexAnimation() {
    // The movie and constant buffers pass to this object at construction, so they must have been
    // allocated with new[].
    delete[] mConstants;
    delete[] mMovie;
    delete mGeometry;
}

void cVexAnimation::LoadGeometry(const uint8_t* geometry, uint32_t size) {
    std::vector<tVexGeoShape> shapes;
    // Null geometry counts as a movie without shapes and is not reported.
    if (geometry != nullptr && !DecodeVexGeometry(geometry, size, shapes)) {
        HOSTReportProblem("UI movie %s: its geometry is malformed; the movie draws no shapes",
                          mName.c_str());
    }
    // Created even for an empty shape list, so the geometry object exists and GetGEO simply finds
    // nothing.
    auto* info = new (vexhost::HeapFlag(mOverlay)) cVexGeometryInfo(shapes, mOverlay);
    if (info == nullptr) {
        vexhost::OutOfMemory("geometry", sizeof(cVexGeometryInfo));
    }
    mGeometry = info;
}

bool cVexAnimation::FreeConstantTable(char* table) {
    // A table that belongs to someone else is refused with false, which leaves the caller to deal
    // with it.
    if (table == nullptr || table != mConstants) {
        return false;
    }
    delete[] mConstants;
    // Cleared so that the destructor does not free the table a second time, and so that a repeated
    // call with the old pointer returns false.
    mConstants = nullptr;
    return true;
}
