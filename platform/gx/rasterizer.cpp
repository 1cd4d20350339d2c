#include "gx/rasterizer.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {

int64_t Fixed16(float v) {
    float clamped = std::clamp(v, -1.0e7f, 1.0e7f);
    return static_cast<int64_t>(std::lround(static_cast<double>(clamped) * 16.0));
}

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

struct Edge {
    int64_t x0, y0, dx, dy;
    int64_t bias;  // 0 for top and left edges, 1 otherwise (excludes ties)
    int64_t at(int64_t px, int64_t py) const { return dx * (py - y0) - dy * (px - x0); }
};

Edge MakeEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Edge e{x0, y0, x1 - x0, y1 - y0, 0};
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : 1;
    return e;
}

uint8_t ToByte(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

}  // namespace

Winding WindingOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    int64_t area =
        Cross(Fixed16(a.x), Fixed16(a.y), Fixed16(b.x), Fixed16(b.y), Fixed16(c.x), Fixed16(c.y));
    if (area == 0)
        return Winding::Degenerate;
    return area > 0 ? Winding::Front : Winding::Back;
}

void RasterizeTriangle(const ScreenVertex& va, const ScreenVertex& vb0, const ScreenVertex& vc0,
                       const RasterBounds& bounds, int texCoords, int colours, bool derivatives,
                       const std::function<void(const Fragment&)>& emit) {
    const ScreenVertex* v[3] = {&va, &vb0, &vc0};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Fixed16(v[i]->x);
        Y[i] = Fixed16(v[i]->y);
    }
    int64_t area = Cross(X[0], Y[0], X[1], Y[1], X[2], Y[2]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // Edge i is opposite vertex i.
    Edge edges[3] = {MakeEdge(X[1], Y[1], X[2], Y[2]), MakeEdge(X[2], Y[2], X[0], Y[0]),
                     MakeEdge(X[0], Y[0], X[1], Y[1])};

    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // Pixels whose centre (16p + 8) lies in the box.
    auto firstPixel = [](int64_t lo) {
        return static_cast<int>(std::clamp<int64_t>((lo - 8 + 15) >> 4, -4096, 4096));
    };
    auto lastPixel = [](int64_t hi) {
        return static_cast<int>(std::clamp<int64_t>((hi - 8) >> 4, -4096, 4096));
    };
    int x0 = std::max(firstPixel(minX), bounds.left);
    int x1 = std::min(lastPixel(maxX), bounds.right);
    int y0 = std::max(firstPixel(minY), bounds.top);
    int y1 = std::min(lastPixel(maxY), bounds.bottom);
    if (x0 > x1 || y0 > y1)
        return;

    const double invArea = 1.0 / static_cast<double>(area);
    // Barycentric steps per pixel.
    double stepX[3], stepY[3];
    for (int i = 0; i < 3; ++i) {
        stepX[i] = static_cast<double>(-edges[i].dy * 16) * invArea;
        stepY[i] = static_cast<double>(edges[i].dx * 16) * invArea;
    }

    auto interpolate = [&](const double b[3], Fragment& f, bool full, float(*coords)[2]) {
        double invW = b[0] * v[0]->invW + b[1] * v[1]->invW + b[2] * v[2]->invW;
        double w = invW != 0.0 ? 1.0 / invW : 0.0;
        if (full) {
            double z = b[0] * v[0]->z + b[1] * v[1]->z + b[2] * v[2]->z;
            f.z = static_cast<uint32_t>(std::clamp(z, 0.0, 16777215.0));
            for (int c = 0; c < colours; ++c) {
                for (int i = 0; i < 4; ++i) {
                    double value = (b[0] * v[0]->colour[c][i] + b[1] * v[1]->colour[c][i] +
                                    b[2] * v[2]->colour[c][i]) *
                                   w;
                    f.colour[c][i] = ToByte(static_cast<float>(value));
                }
            }
        }
        for (int g = 0; g < texCoords; ++g) {
            double s = b[0] * v[0]->texCoord[g][0] + b[1] * v[1]->texCoord[g][0] +
                       b[2] * v[2]->texCoord[g][0];
            double t = b[0] * v[0]->texCoord[g][1] + b[1] * v[1]->texCoord[g][1] +
                       b[2] * v[2]->texCoord[g][1];
            double q = b[0] * v[0]->texCoord[g][2] + b[1] * v[1]->texCoord[g][2] +
                       b[2] * v[2]->texCoord[g][2];
            if (q == 0.0)
                q = 1.0;
            coords[g][0] = static_cast<float>(s / q);
            coords[g][1] = static_cast<float>(t / q);
        }
    };

    Fragment f;
    for (int y = y0; y <= y1; ++y) {
        int64_t py = int64_t{y} * 16 + 8;
        for (int x = x0; x <= x1; ++x) {
            int64_t px = int64_t{x} * 16 + 8;
            int64_t e0 = edges[0].at(px, py), e1 = edges[1].at(px, py), e2 = edges[2].at(px, py);
            if (e0 - edges[0].bias < 0 || e1 - edges[1].bias < 0 || e2 - edges[2].bias < 0) {
                continue;
            }
            double b[3] = {static_cast<double>(e0) * invArea, static_cast<double>(e1) * invArea,
                           static_cast<double>(e2) * invArea};
            f.x = x;
            f.y = y;
            interpolate(b, f, true, f.texCoord);
            if (derivatives) {
                double right[3] = {b[0] + stepX[0], b[1] + stepX[1], b[2] + stepX[2]};
                double down[3] = {b[0] + stepY[0], b[1] + stepY[1], b[2] + stepY[2]};
                interpolate(right, f, false, f.texCoordRight);
                interpolate(down, f, false, f.texCoordDown);
            }
            emit(f);
        }
    }
}

}  // namespace gx
