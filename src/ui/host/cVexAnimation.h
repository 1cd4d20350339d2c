#pragma once

// A UI movie on the host's side: it owns the movie and constant images it
// was handed, the textures file when it was given to keep, and the shapes
// built from the movie's geometry, each made of rendering units (a solid
// fill or a bitmap fill) that draw their triangle strips into the renderer.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector2.h"
#include "core/string/VKString.h"
#include "render/ImmediateTypes.h"
#include "ui/host/vex_geometry_reader.h"

struct VexMatrix;

// A texture of a movie as the runtime holds it: the graphics manager's id
// and the texture's size.
struct tVexTextureInfo {
    int32_t id = -1;
    float width = 0.0f;
    float height = 0.0f;
};

enum eVexShapeType : int32_t {
    kVexShapeUninitialised = 0,
    kVexShapeGeometry = 1,
};

struct tVexRect {
    float x, y, width, height;
};

class cVexRenderingUnit {
public:
    explicit cVexRenderingUnit(int32_t kind) : mKind(kind) {}
    virtual ~cVexRenderingUnit() = default;
    cVexRenderingUnit(const cVexRenderingUnit&) = delete;
    cVexRenderingUnit& operator=(const cVexRenderingUnit&) = delete;

    // Object transform, depth, colour scale and colour translate.
    virtual void Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) = 0;

    int32_t mKind;
};

struct tVexStrip {
    int32_t count = 0;
    tVkVertex* vertices = nullptr;
    t2Vector* points = nullptr;
};

class cVexVectorUnit final : public cVexRenderingUnit {
public:
    cVexVectorUnit(const tVexGeoElement& element, bool overlay);
    ~cVexVectorUnit() override;
    void Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) override;
    // The screen rectangle of every point; {0, 0, 0, 0} without points.
    tVexRect GetBoundingRect(const t4Matrix& matrix) const;
    const tVexStrip& GetStrip(int index) const { return mStrips[index]; }
    int32_t StripCount() const { return mStripCount; }

    int32_t mStripCount = 0;
    tVexStrip* mStrips = nullptr;
    tARGB mColour;
};

class cVexTextureUnit final : public cVexRenderingUnit {
public:
    cVexTextureUnit(const tVexGeoElement& element, bool overlay);
    ~cVexTextureUnit() override;
    void Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) override;
    // Keeps the texture and turns the texture matrix into one that maps
    // movie units to 0..1 of that texture (identity without a texture).
    void SetGameTextureInfo(tVexTextureInfo* texture);

    tVexStrip mStrip;
    tARGB mColour;
    int32_t mTextureId = 0;
    t4Matrix mTextureMatrix;
    tVexTextureInfo* mTexture = nullptr;
};

class cVexRenderingUnitFactory {
public:
    // Solid fills become vector units, bitmap fills texture units; other
    // kinds give null (the shape keeps an empty place that draws nothing).
    static cVexRenderingUnit* GenerateUnit(const tVexGeoElement& element, bool overlay);
};

class cVexShape {
public:
    cVexShape() = default;
    virtual ~cVexShape();
    cVexShape(const cVexShape&) = delete;
    cVexShape& operator=(const cVexShape&) = delete;

    void Initialize(eVexShapeType type, const tVexGeoShape& shape, bool overlay);
    void Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate);
    // Gives the texture to every bitmap unit of that texture id; true when
    // one took it.
    bool BindTexture(int id, tVexTextureInfo* texture);

    int32_t mId = -1;
    eVexShapeType mType = kVexShapeUninitialised;
    int32_t mUnitCount = 0;
    cVexRenderingUnit** mUnits = nullptr;
};

class cVexGeometryInfo {
public:
    cVexGeometryInfo(const std::vector<tVexGeoShape>& shapes, bool overlay);
    virtual ~cVexGeometryInfo();
    cVexGeometryInfo(const cVexGeometryInfo&) = delete;
    cVexGeometryInfo& operator=(const cVexGeometryInfo&) = delete;

    // The first shape of that character id, or null.
    cVexShape* GetGEO(int id) const;
    void BindTexture(int id, tVexTextureInfo* texture);

    int32_t mShapeCount = 0;
    cVexShape* mShapes = nullptr;
};

class cVexAnimation {
public:
    // Takes over the movie image and constant table; reads the geometry
    // (which stays the caller's). A malformed geometry gives no shapes.
    cVexAnimation(const char* name, char* movie, char* constants, const uint8_t* geometry,
                  uint32_t geometrySize, char* textures, uint32_t texturesSize, bool ownsTextures,
                  bool overlay);
    virtual ~cVexAnimation();
    cVexAnimation(const cVexAnimation&) = delete;
    cVexAnimation& operator=(const cVexAnimation&) = delete;

    void LoadGeometry(const uint8_t* geometry, uint32_t size);
    // Frees the table when it is this animation's; true then.
    bool FreeConstantTable(char* table);

    cVKString mName;
    cVexGeometryInfo* mGeometry = nullptr;
    char* mMovie = nullptr;
    char* mConstants = nullptr;
    char* mTextures = nullptr;
    uint32_t mTexturesSize = 0;
    bool mOwnsTextures = false;
    bool mOverlay = false;
};

// (x, y, z, w) as a row vector times `m`: x' = x m00 + y m10 + z m20 + w m30.
t4Vector VexTransformPoint(const t4Vector& p, const t4Matrix& m);
