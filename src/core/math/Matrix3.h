#pragma once

// 3×3 float matrix stored row by row. The engine keeps only its identity as a shared constant.
struct t3mat {
    float m[3][3];

    static const t3mat Identity;
};
