#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

// Constant-initialised, so they hold their values before any other unit's static initialisation
// reads them.
constinit const t2Vector t2vect::Zero(0.0f, 0.0f);
constinit const t2Vector t2vect::XAxis(1.0f, 0.0f);
constinit const t2Vector t2vect::YAxis(0.0f, 1.0f);

constinit const t3Vector t3vect::Zero(0.0f, 0.0f, 0.0f);
constinit const t3Vector t3vect::XAxis(1.0f, 0.0f, 0.0f);
constinit const t3Vector t3vect::YAxis(0.0f, 1.0f, 0.0f);
constinit const t3Vector t3vect::ZAxis(0.0f, 0.0f, 1.0f);

constinit const t4Vector t4vect::Zero(0.0f, 0.0f, 0.0f, 0.0f);
constinit const t4Vector t4vect::One(1.0f, 1.0f, 1.0f, 1.0f);
constinit const t4Vector t4vect::Origin(0.0f, 0.0f, 0.0f, 1.0f);
constinit const t4Vector t4vect::XAxis(1.0f, 0.0f, 0.0f, 0.0f);
constinit const t4Vector t4vect::YAxis(0.0f, 1.0f, 0.0f, 0.0f);
constinit const t4Vector t4vect::ZAxis(0.0f, 0.0f, 1.0f, 0.0f);
