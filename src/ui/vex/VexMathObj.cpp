/*
 * Supplies the math functions that scripts call by name. A lookup finds the name in one shared
 * table, and the native function behind it reads its arguments as floats, computes and returns a
 * new number value. Too few arguments give undefined, and extra ones are ignored.
 */
#include "ui/vex/VexMathObj.h"

#include <cmath>
#include <cstdlib>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexRand.h"
#include "ui/vex/VexScalars.h"

namespace {

float Argument(int i, int argCount) {
    return VexNativeArgument(i, argCount)->toFloat();
}

enum class UnaryOp { Sin, Cos, Tan, Acos, Asin, Atan, Exp, Log, Sqrt, Ceil, Floor };

// Input outside a function's domain is not caught: the square root or logarithm of -1 comes back
// as NaN and is passed to the script.
double Apply(UnaryOp op, double x) {
    switch (op) {
        case UnaryOp::Sin:
            return std::sin(x);
        case UnaryOp::Cos:
            return std::cos(x);
        case UnaryOp::Tan:
            return std::tan(x);
        case UnaryOp::Acos:
            return std::acos(x);
        case UnaryOp::Asin:
            return std::asin(x);
        case UnaryOp::Atan:
            return std::atan(x);
        case UnaryOp::Exp:
            return std::exp(x);
        case UnaryOp::Log:
            return std::log(x);
        case UnaryOp::Sqrt:
            return std::sqrt(x);
        case UnaryOp::Ceil:
            return std::ceil(x);
        case UnaryOp::Floor:
            return std::floor(x);
    }
    return x;
}

// One-argument methods: computed in double precision, narrowed once.
template <UnaryOp Op>
VexValue* Unary(VexValue*, int argCount) {
    if (argCount < 1) {
        return gpUndefinedValue;
    }
    return VexFloat::Create(float(Apply(Op, double(Argument(0, argCount)))));
}

VexValue* Method_atan2(VexValue*, int argCount) {
    if (argCount < 2) {
        return gpUndefinedValue;
    }
    // The first argument is y, as in the C library: (1, 0) gives about 1.5708, a quarter turn, and
    // (0, 1) gives 0.
    const double y = Argument(0, argCount);
    const double x = Argument(1, argCount);
    return VexFloat::Create(float(std::atan2(y, x)));
}

VexValue* Method_pow(VexValue*, int argCount) {
    if (argCount < 2) {
        return gpUndefinedValue;
    }
    const double base = Argument(0, argCount);
    const double exponent = Argument(1, argCount);
    return VexFloat::Create(float(std::pow(base, exponent)));
}

VexValue* Method_min(VexValue*, int argCount) {
    if (argCount < 2) {
        return gpUndefinedValue;
    }
    const float a = Argument(0, argCount);
    const float b = Argument(1, argCount);
    // A comparison with NaN is false, so the second argument is then returned: (NaN, 5) gives 5,
    // but (5, NaN) gives NaN. Method_max behaves the same way.
    return VexFloat::Create(a < b ? a : b);
}

VexValue* Method_max(VexValue*, int argCount) {
    if (argCount < 2) {
        return gpUndefinedValue;
    }
    const float a = Argument(0, argCount);
    const float b = Argument(1, argCount);
    return VexFloat::Create(a > b ? a : b);
}

VexValue* Method_abs(VexValue*, int argCount) {
    if (argCount < 1) {
        return gpUndefinedValue;
    }
    VexValue* value = VexNativeArgument(0, argCount);
    // Integers stay integers, so -5 gives the integer 5. The value is widened to 64 bits first
    // because -2147483648 becomes 2147483648, one more than a 32-bit integer can hold; that single
    // case is returned as a float.
    if (value->isInteger()) {
        const int64_t magnitude = std::llabs(int64_t(value->toInteger()));
        // The lowest integer has no positive integer counterpart.
        if (magnitude > INT32_MAX) {
            return VexFloat::Create(float(magnitude));
        }
        return VexInteger::Create(int32_t(magnitude));
    }
    return VexFloat::Create(std::fabs(value->toFloat()));
}

VexValue* Method_round(VexValue*, int argCount) {
    if (argCount < 1) {
        return gpUndefinedValue;
    }
    // The half is added on the side of the sign: 2.5 becomes 3.0 and -2.5 becomes -3.0. This
    // relies on the conversion dropping the fraction, so that 2.4 goes through 2.9 to 2, and zero,
    // which takes the second branch, goes through -0.5 to 0.
    const float x = Argument(0, argCount);
    // Halves go away from zero.
    return VexInteger::Create(VexFloatToInt(x > 0.0f ? x + 0.5f : x - 0.5f));
}

VexValue* Method_random(VexValue*, int) {
    return VexFloat::Create(VexRandomFraction(VexRand()));
}

// The names here are what scripts use; a new one-argument function needs a UnaryOp value, a case
// in Apply and a row in this table.
VexSharedMethod gMethods[] = {
    {"sin", Unary<UnaryOp::Sin>, nullptr},
    {"cos", Unary<UnaryOp::Cos>, nullptr},
    {"atan2", Method_atan2, nullptr},
    {"round", Method_round, nullptr},
    {"min", Method_min, nullptr},
    {"max", Method_max, nullptr},
    {"abs", Method_abs, nullptr},
    {"acos", Unary<UnaryOp::Acos>, nullptr},
    {"asin", Unary<UnaryOp::Asin>, nullptr},
    {"atan", Unary<UnaryOp::Atan>, nullptr},
    {"ceil", Unary<UnaryOp::Ceil>, nullptr},
    {"exp", Unary<UnaryOp::Exp>, nullptr},
    {"floor", Unary<UnaryOp::Floor>, nullptr},
    {"log", Unary<UnaryOp::Log>, nullptr},
    {"pow", Method_pow, nullptr},
    {"random", Method_random, nullptr},
    {"sqrt", Unary<UnaryOp::Sqrt>, nullptr},
    {"tan", Unary<UnaryOp::Tan>, nullptr},
};

}  // namespace

float VexRandomFraction(uint32_t draw) {
    // The divisor is 2 to the power 32, so a draw of 0 gives 0 and a draw of 2147483648 gives 0.5.
    return float(draw) / 4294967296.0f;
}

// Only the method table is consulted, with no fall back to ordinary object members as in
// VexLoadVars.
VexValue* VexMathObj::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target == nullptr) {
        return nullptr;
    }
    return VexSharedMethodNamed(gMethods, name);
}

void VexMathObj::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
