#include "core/math/Matrix3.h"

constinit const t3mat t3mat::Identity = {{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
}};
