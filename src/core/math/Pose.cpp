#include "core/math/Pose.h"

#include "core/math/Matrix4.h"

// Spelled out rather than copied from t4vect::Origin and tquat::Identity so that it is
// constant-initialised too and does not depend on the order of static initialisation.
constinit const tPose tPose::Identity(t4Vector(0.0f, 0.0f, 0.0f, 1.0f),
                                      tQuaternion(0.0f, 0.0f, 0.0f, 1.0f));

tPose::tPose(const t4mat& matrix) : position(matrix.getOffset()), rotation(matrix) {}
