// Skinned-model support of the graphics manager: the bones' blended matrices
// written straight into the matrix cache, and the release of a part header's
// run-time geometry.

#include "characters/model/mdf_format.h"
#include "render/DeferMan.h"
#include "render/Viewport.h"
#include "render/ngc_graphics_man.h"

namespace {

// Σ (weight / 100) × bone matrix over the record's influences (the weights
// are not normalised), then the view transform: the product a model-view
// matrix gets, with the view's third row negated and the result's third row
// negated back.
t4Matrix BlendedModelView(const t4Matrix* bones, const tMdfBlendedMatrix& record,
                          const t4mat& view) {
    t4mat blended{};
    for (int k = 0; k < record.count && k < mdf::kMaxInfluences; ++k) {
        const tMdfMatrixInfluence& influence = record.influences[k];
        const float weight = static_cast<float>(influence.weight) / 100.0f;
        const t4mat& bone = bones[influence.bone];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                blended.m[r][c] += weight * bone.m[r][c];
            }
        }
    }
    blended.m[3][3] = 1.0f;
    t4mat flipped = view;
    for (float& e : flipped.m[2]) {
        e = -e;
    }
    t4Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += blended.m[r][k] * flipped.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    for (float& e : out.m[2]) {
        e = -e;
    }
    return out;
}

}  // namespace

int cNGCGraphicsMan::BlendedMatrixStride() const {
    return gDeferMan.mCapture ? 1 : 2;
}

int cNGCGraphicsMan::GenerateBlendedMatrices(const t4Matrix* bones, int* unused,
                                             const tMdfBlendedMatrix* blends, int count) {
    GetDeferredViewIdx();
    t4mat view = *GetView();
    float rows[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            rows[r][c] = view.m[c][r];
        }
    }
    return GenerateBlendedMatrices(bones, unused, blends, count, rows);
}

int cNGCGraphicsMan::GenerateBlendedMatrices(const t4Matrix* bones, int* /*unused*/,
                                             const tMdfBlendedMatrix* blends, int count,
                                             const float (*view)[4]) {
    const int stride = BlendedMatrixStride();
    const int first = gMtxCache.mNextPosition;
    if (count <= 0) {
        return first;
    }
    if (gMtxCache.mPositions == nullptr ||
        static_cast<uint64_t>(first) +
                static_cast<uint64_t>(count) * static_cast<uint64_t>(stride) >
            gMtxCache.mPositionCapacity) {
        return -1;
    }
    t4mat viewRows = t4mat::Identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            viewRows.m[c][r] = view[r][c];
        }
    }
    gMtxCache.mNextPosition += count * stride;
    for (int index = 0; index < count; ++index) {
        const t4Matrix m = BlendedModelView(bones, blends[index], viewRows);
        ToGxMatrix(m, reinterpret_cast<MtxPtr>(gMtxCache.mPositions +
                                               12 * static_cast<size_t>(first + stride * index)));
    }
    return first;
}

void cNGCGraphicsMan::PurgeCharModel(tMdfModelHeader* header) {
    if (header == nullptr) {
        return;
    }
    delete[] header->basePositions;
    header->basePositions = nullptr;
}
