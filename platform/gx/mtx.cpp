// Matrix and vector helpers in plain single precision.

#include "rvl/mtx.h"

#include <cmath>
#include <cstring>

void PSMTXIdentity(Mtx m) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void PSMTXCopy(const Mtx src, Mtx dst) {
    if (src != dst)
        std::memmove(dst, src, sizeof(Mtx));
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx dst) {
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            if (c == 3)
                sum += a[r][3];
            out[r][c] = sum;
        }
    }
    std::memcpy(dst, out, sizeof(Mtx));
}

void PSMTXTranspose(const Mtx src, Mtx dst) {
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] = src[c][r];
        out[r][3] = 0.0f;
    }
    std::memcpy(dst, out, sizeof(Mtx));
}

uint32_t PSMTXInverse(const Mtx m, Mtx dst) {
    float det = m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] +
                m[0][2] * m[1][0] * m[2][1] - m[2][0] * m[1][1] * m[0][2] -
                m[1][0] * m[0][1] * m[2][2] - m[0][0] * m[2][1] * m[1][2];
    if (det == 0.0f)
        return 0;
    float inv = 1.0f / det;
    Mtx out;
    out[0][0] = (m[1][1] * m[2][2] - m[2][1] * m[1][2]) * inv;
    out[0][1] = -(m[0][1] * m[2][2] - m[2][1] * m[0][2]) * inv;
    out[0][2] = (m[0][1] * m[1][2] - m[1][1] * m[0][2]) * inv;
    out[1][0] = -(m[1][0] * m[2][2] - m[2][0] * m[1][2]) * inv;
    out[1][1] = (m[0][0] * m[2][2] - m[2][0] * m[0][2]) * inv;
    out[1][2] = -(m[0][0] * m[1][2] - m[1][0] * m[0][2]) * inv;
    out[2][0] = (m[1][0] * m[2][1] - m[2][0] * m[1][1]) * inv;
    out[2][1] = -(m[0][0] * m[2][1] - m[2][0] * m[0][1]) * inv;
    out[2][2] = (m[0][0] * m[1][1] - m[1][0] * m[0][1]) * inv;
    for (int r = 0; r < 3; ++r) {
        out[r][3] = -(out[r][0] * m[0][3] + out[r][1] * m[1][3] + out[r][2] * m[2][3]);
    }
    std::memcpy(dst, out, sizeof(Mtx));
    return 1;
}

uint32_t PSMTXInvXpose(const Mtx src, Mtx dst) {
    Mtx inverse;
    if (!PSMTXInverse(src, inverse))
        return 0;
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] = inverse[c][r];
        out[r][3] = 0.0f;
    }
    std::memcpy(dst, out, sizeof(Mtx));
    return 1;
}

void PSMTXScale(Mtx m, float x, float y, float z) {
    PSMTXIdentity(m);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void PSMTXScaleApply(const Mtx src, Mtx dst, float x, float y, float z) {
    const float s[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            dst[r][c] = src[r][c] * s[r];
    }
}

void PSMTXTrans(Mtx m, float x, float y, float z) {
    PSMTXIdentity(m);
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
}

void PSMTXTransApply(const Mtx src, Mtx dst, float x, float y, float z) {
    if (src != dst)
        std::memmove(dst, src, sizeof(Mtx));
    dst[0][3] += x;
    dst[1][3] += y;
    dst[2][3] += z;
}

void PSMTXRotRad(Mtx m, char axis, float radians) {
    float s = std::sin(radians), c = std::cos(radians);
    PSMTXIdentity(m);
    switch (axis) {
        case 'x':
        case 'X':
            m[1][1] = c;
            m[1][2] = -s;
            m[2][1] = s;
            m[2][2] = c;
            break;
        case 'y':
        case 'Y':
            m[0][0] = c;
            m[0][2] = s;
            m[2][0] = -s;
            m[2][2] = c;
            break;
        default:
            m[0][0] = c;
            m[0][1] = -s;
            m[1][0] = s;
            m[1][1] = c;
            break;
    }
}

void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst) {
    Vec out{m[0][0] * src->x + m[0][1] * src->y + m[0][2] * src->z + m[0][3],
            m[1][0] * src->x + m[1][1] * src->y + m[1][2] * src->z + m[1][3],
            m[2][0] * src->x + m[2][1] * src->y + m[2][2] * src->z + m[2][3]};
    *dst = out;
}

void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst) {
    Vec out{m[0][0] * src->x + m[0][1] * src->y + m[0][2] * src->z,
            m[1][0] * src->x + m[1][1] * src->y + m[1][2] * src->z,
            m[2][0] * src->x + m[2][1] * src->y + m[2][2] * src->z};
    *dst = out;
}

void C_MTXOrtho(Mtx44 m, float top, float bottom, float left, float right, float near, float far) {
    std::memset(m, 0, sizeof(Mtx44));
    float rl = 1.0f / (right - left), tb = 1.0f / (top - bottom), fn = 1.0f / (far - near);
    m[0][0] = 2.0f * rl;
    m[0][3] = -(right + left) * rl;
    m[1][1] = 2.0f * tb;
    m[1][3] = -(top + bottom) * tb;
    // Depth maps near to -1 and far to 0, the graphics processor's clip range.
    m[2][2] = -fn;
    m[2][3] = -far * fn;
    m[3][3] = 1.0f;
}

void C_MTXFrustum(Mtx44 m, float top, float bottom, float left, float right, float near,
                  float far) {
    std::memset(m, 0, sizeof(Mtx44));
    float rl = 1.0f / (right - left), tb = 1.0f / (top - bottom), fn = 1.0f / (far - near);
    m[0][0] = 2.0f * near * rl;
    m[0][2] = (right + left) * rl;
    m[1][1] = 2.0f * near * tb;
    m[1][2] = (top + bottom) * tb;
    m[2][2] = -near * fn;
    m[2][3] = -far * near * fn;
    m[3][2] = -1.0f;
}

void _MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float near, float far,
                     float verticalScale) {
    std::memset(m, 0, sizeof(Mtx44));
    float angle = fovYDegrees * 0.5f * 3.14159265358979f / 180.0f;
    float cot = 1.0f / std::tan(angle);
    float fn = 1.0f / (far - near);
    m[0][0] = cot / aspect;
    m[1][1] = cot * verticalScale;
    m[2][2] = -near * fn;
    m[2][3] = -far * near * fn;
    m[3][2] = -1.0f;
}

void C_MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float near, float far) {
    _MTXPerspective(m, fovYDegrees, aspect, near, far, 1.0f);
}

void C_MTXLookAt(Mtx m, const Vec* camera, const Vec* up, const Vec* target) {
    Vec look{camera->x - target->x, camera->y - target->y, camera->z - target->z};
    PSVECNormalize(&look, &look);
    Vec right;
    PSVECCrossProduct(up, &look, &right);
    PSVECNormalize(&right, &right);
    Vec newUp;
    PSVECCrossProduct(&look, &right, &newUp);
    m[0][0] = right.x;
    m[0][1] = right.y;
    m[0][2] = right.z;
    m[0][3] = -PSVECDotProduct(camera, &right);
    m[1][0] = newUp.x;
    m[1][1] = newUp.y;
    m[1][2] = newUp.z;
    m[1][3] = -PSVECDotProduct(camera, &newUp);
    m[2][0] = look.x;
    m[2][1] = look.y;
    m[2][2] = look.z;
    m[2][3] = -PSVECDotProduct(camera, &look);
}

void PSMTX44Identity(Mtx44 m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void PSMTX44Copy(const Mtx44 src, Mtx44 dst) {
    if (src != dst)
        std::memmove(dst, src, sizeof(Mtx44));
}

void PSVECAdd(const Vec* a, const Vec* b, Vec* out) {
    *out = Vec{a->x + b->x, a->y + b->y, a->z + b->z};
}
void PSVECSubtract(const Vec* a, const Vec* b, Vec* out) {
    *out = Vec{a->x - b->x, a->y - b->y, a->z - b->z};
}
void PSVECScale(const Vec* src, Vec* out, float scale) {
    *out = Vec{src->x * scale, src->y * scale, src->z * scale};
}
float PSVECMag(const Vec* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}
void PSVECNormalize(const Vec* src, Vec* out) {
    float length = PSVECMag(src);
    if (length == 0.0f) {
        *out = *src;
        return;
    }
    PSVECScale(src, out, 1.0f / length);
}
float PSVECDotProduct(const Vec* a, const Vec* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* out) {
    *out = Vec{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}
