#pragma once

// Matrix and vector helpers in the layout the graphics pipe loads: 3×4
// row-major matrices (the last column is the translation) and 4×4 projection
// matrices. Plain single precision, no fused multiply-add, so results are the
// same on every host.

#include <cstdint>

using Mtx = float[3][4];
using Mtx44 = float[4][4];
using MtxPtr = float (*)[4];

struct Vec {
    float x;
    float y;
    float z;
};

struct Quaternion {
    float x;
    float y;
    float z;
    float w;
};

void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// dst = a × b; dst may alias a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx dst);
void PSMTXTranspose(const Mtx src, Mtx dst);
// Returns 0 when src is singular (dst is left untouched), 1 otherwise.
uint32_t PSMTXInverse(const Mtx src, Mtx dst);
// The inverse transpose of the upper 3×3, as the normal matrix; the
// translation column of dst is zero. Returns 0 when src is singular.
uint32_t PSMTXInvXpose(const Mtx src, Mtx dst);
void PSMTXScale(Mtx m, float x, float y, float z);
void PSMTXScaleApply(const Mtx src, Mtx dst, float x, float y, float z);
void PSMTXTrans(Mtx m, float x, float y, float z);
void PSMTXTransApply(const Mtx src, Mtx dst, float x, float y, float z);
void PSMTXRotRad(Mtx m, char axis, float radians);
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);

void C_MTXOrtho(Mtx44 m, float top, float bottom, float left, float right, float near, float far);
void C_MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float near, float far);
void C_MTXFrustum(Mtx44 m, float top, float bottom, float left, float right, float near, float far);
// The perspective matrix with an extra vertical scale applied to row 1.
void _MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float near, float far,
                     float verticalScale);
void C_MTXLookAt(Mtx m, const Vec* camera, const Vec* up, const Vec* target);

void PSMTX44Identity(Mtx44 m);
void PSMTX44Copy(const Mtx44 src, Mtx44 dst);

void PSVECAdd(const Vec* a, const Vec* b, Vec* out);
void PSVECSubtract(const Vec* a, const Vec* b, Vec* out);
void PSVECScale(const Vec* src, Vec* out, float scale);
void PSVECNormalize(const Vec* src, Vec* out);
float PSVECMag(const Vec* v);
float PSVECDotProduct(const Vec* a, const Vec* b);
void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* out);
