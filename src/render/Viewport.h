#pragma once

// Viewports, views and the GX position-matrix slots. Drawing code sets a
// viewport and a view on the graphics manager's stacks; a queued element
// keeps only their indices in the per-frame caches below, and while the
// queue runs the caches program GX only when the index changes.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "rvl/gx_types.h"
#include "rvl/mtx.h"

struct sViewportInfo {
    int32_t kind = 1;  // 0 perspective, 1 orthographic
    float nearAdjust = 0.0f;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float fogDensity = 0.0f;
    float fogStart = 0.0f, fogEnd = 0.0f;
    uint8_t fogColour[4] = {0, 0, 0, 255};
    float projection[6] = {0, 0, 0, 0, 0, 0};

    // Equal as far as the cache is concerned: fog takes no part.
    bool SameView(const sViewportInfo& other) const;
    // Viewport, scissor (cut to the screen, split in anti-aliased halves)
    // and projection.
    void SetViewport() const;
    void CalcMtx(Mtx44 m) const;
    void ApplyFog() const;

    static void SetFogConstants(bool enabled, float nearScale, float farScale, GXFogType type);
    static bool mFogEnabled;
    static float mFogNearScale;
    static float mFogFarScale;
    static GXFogType mFogType;
    static bool mDirtyState;
};

struct sViewportStack {
    sViewportInfo info;
    t4Matrix rowMatrix;  // row-vector form: the transpose of gxMatrix
    Mtx44 gxMatrix;

    void UpdateMtx();
};

class cViewportMan {
public:
    static constexpr int kCapacity = 24;
    // -1 when the cache is full (counted).
    int GetViewportIdx(const sViewportStack& entry);
    void LoadViewport(int index, bool force);
    void Reset() {
        mCount = 0;
        mLoaded = -1;
    }
    int Count() const { return mCount; }
    const sViewportInfo& Entry(int index) const { return mEntries[index]; }
    uint32_t mRefused = 0;

private:
    sViewportInfo mEntries[kCapacity];
    int mCount = 0;
    int mLoaded = -1;
};

class cViewMan {
public:
    static constexpr int kCapacity = 24;
    void SetArrays(float* viewMatrices, float* transposedViews) {
        mViews = viewMatrices;
        mTransposed = transposedViews;
    }
    // -1 when the cache is full (counted).
    int GetViewIdx(const t4Matrix& view);
    void Reset() { mCount = 0; }
    int Count() const { return mCount; }
    // 3×4 view i in the current position-matrix buffer.
    float* View(int index) const { return mViews + 12 * index; }
    float* TransposedViews() const { return mTransposed; }
    uint32_t mRefused = 0;

private:
    float* mViews = nullptr;
    float* mTransposed = nullptr;
    int mCount = 0;
};

class cMtxCache {
public:
    static constexpr int kSlots = 10;
    static constexpr int kFirstModelMatrix = 24;
    static constexpr int kFirstTextureRow = 75;

    void SetArrays(float* positions, float* textures) {
        mPositions = positions;
        mTextures = textures;
    }
    void Reset();
    void LoadViewMatrix(int index);
    void LoadMatrix(int index, int slot);
    void SetCurrentMtx(int address, bool force);
    // Stores a model matrix (row-vector form) at the next position index;
    // -1 when the buffer is full.
    int AddModelMatrix(const t4mat& model);

    float* mPositions = nullptr;
    int mNextPosition = kFirstModelMatrix;
    float* mTextures = nullptr;
    int mNextTextureRow = kFirstTextureRow;
    int mSlotLoaded[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int mCurrent = -1;
    uint32_t mPositionCapacity = 0;  // in matrices
};

// Converts a row-vector matrix into GX 3×4 form.
void ToGxMatrix(const t4mat& in, Mtx out);

extern cViewportMan gViewportMan;
extern cViewMan gViewMan;
extern cMtxCache gMtxCache;
