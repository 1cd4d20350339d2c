// The opcode handlers: operators and conversions, stack, variables, flow,
// function definition, throw and catch, calls, construction and classes.
// a is the top of the value stack, b the value below it, c the one below b.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/vex/StringPool.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexClipMethods.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexMemberReads.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexOpcodes.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexStringObject.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"

// Used instead of setVariable by DefineLocal, DefineLocal2 and the catch name of Try whenever a
// script function is running.
void VexSetInLocalScope(VexScriptFunctionBase* running, const JXStringC* name, VexValue* value);

namespace {

using Ctx = VexActionInterpreter::LocalContextT;
using VM = VexActionInterpreter;
using In = VexInstruction;

// An absolute tolerance with a strict bound: 1.0 and 1.0005 count as equal, and so do 0.0001 and
// 0.0002. Equals and StrictEquals use it for floats, while Equals2 compares two floats exactly and
// keeps the tolerance for mixed kinds.
constexpr float kEqualTolerance = 0.001f;

VexValue* Undefined() {
    return gpUndefinedValue;
}

// Matches version 7 alone, not later ones. In that version an undefined operand makes most
// operators answer undefined instead of being converted.
bool V7() {
    return VexGetSwfVersion() == 7;
}

// Gives undefined for a slot the stack does not have, so handlers need no null tests. The pointer
// is borrowed from the stack: a handler that still needs the value after popping it must take a
// reference first.
VexValue* Op(VM& vm, int i) {
    VexValue* value = vm.stackAt(i);
    return value != nullptr ? value : Undefined();
}

// How many values a handler pops for `count` arguments read from the script
// and `fixed` operands of its own: as many as the stack holds at most. The
// count may be any integer up to the largest, so the sum is taken wide.
int PopCount(const VM& vm, int count, int fixed) {
    // With count 2147483647 and fixed 3 a 32-bit sum would overflow; here the wide sum is simply
    // larger than a stack of 5 and the answer is 5.
    const int64_t wanted = int64_t(count) + fixed;
    return wanted < vm.stackCount() ? int(wanted) : vm.stackCount();
}

// Replaces the top n values (as many as there are) by `result`.
void Replace(VM& vm, int n, VexValue* result) {
    if (n > vm.stackCount()) {
        n = vm.stackCount();
    }
    // The result may be one of the values being replaced, as when CastOp hands back its own
    // operand, so popping and pushing go through a single call instead of a pop that could drop
    // the last reference first.
    if (!vm.Values().PopAndPush(n, result != nullptr ? result : Undefined())) {
        vm.Abort("value stack full");
    }
}

VexValue* Int(int32_t value) {
    return VexInteger::Create(value);
}

VexValue* Float(float value) {
    return VexFloat::Create(value);
}

VexValue* Bool(bool value) {
    return VexBoolean::Create(value);
}

VexValue* Str(const char* text) {
    return VexString::Create(text);
}

VexValue* Str(const JXStringC& text) {
    VexString* string = VexString::Create();
    string->GetString() = text;
    return string;
}

JXStringC Text(VexValue* value) {
    JXStringC text;
    value->toString(text);
    return text;
}

// The text of a name operand that stays on the stack while it is used: a
// string value's own text, else its text made into `storage`.
const JXStringC& NameText(VexValue* value, JXStringC& storage) {
    // The reference returned points into the value or into the caller's storage, so both must
    // outlive its use. Callers therefore finish with the name before they pop, or hold the value
    // themselves as CallMethodOp does.
    if (value->getIsDefined() && value->getVtblIndex() == kVexKindString) {
        return static_cast<VexString*>(value)->GetString();
    }
    value->toString(storage);
    return storage;
}

// Both defined integers: the case every numeric rule below settles the
// same way, taken before the general checks.
bool BothIntegers(const VexValue* a, const VexValue* b) {
    return a->isInteger() && b->isInteger();
}

// The cast is unchecked: call this only after isInteger has answered true.
int32_t IntOf(VexValue* v) {
    return static_cast<VexInteger*>(v)->GetInt();
}

// toInteger with the integer's own case inline.
int32_t ToInteger(VexValue* v) {
    return v->isInteger() ? IntOf(v) : v->toInteger();
}

bool IsNumber(VexValue* v) {
    return v->isInteger() || v->isFloat();
}

// Integer arithmetic wraps like the console's 32-bit registers.
int32_t Wrap(int64_t value) {
    // Going through unsigned keeps the low 32 bits: 2147483647 + 1 becomes -2147483648, and 65536
    // * 65536 becomes 0. The 64-bit input holds the sum, difference or product of two 32-bit
    // integers without overflow.
    return int32_t(uint32_t(uint64_t(value)));
}

void DrainFlush(VM& vm) {
    // Values parked for release are let go only when the value stack is empty, so handlers call
    // this after their last pop. While operands remain, the release waits for a later handler.
    if (gpValuesToRelease != nullptr && gpValuesToRelease->GetNumValues() != 0 &&
        vm.stackCount() == 0) {
        gpValuesToRelease->ReleaseValues();
    }
}

// A value that does not stand for a number.
bool IsNaNValue(VexValue* v) {
    // Integers and booleans stand for numbers, a float unless it is NaN, and a string when its
    // whole text parses. Anything else, undefined and objects included, falls through to true.
    if (v->isInteger() || v->isBoolean()) {
        return false;
    }
    if (v->isFloat()) {
        return std::isnan(static_cast<VexFloat*>(v)->GetFloat());
    }
    if (v->isString()) {
        const JXStringC text = Text(v);
        const char* p = text.c_str();
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            ++p;
        }
        // Empty or blank text is not a number, although strtod alone would not tell it from a
        // failed parse.
        if (*p == 0) {
            return true;
        }
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            char* end = nullptr;
            std::strtol(p, &end, 16);
            // Hexadecimal text needs a digit after the prefix and nothing behind the digits:
            // "0x1F" is a number, "0x" and "0x1G" are not. Trailing blanks are not skipped here,
            // unlike in the decimal case.
            return end == p + 2 || *end != 0;
        }
        char* end = nullptr;
        std::strtod(p, &end);
        if (end == p) {
            return true;
        }
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') {
            ++end;
        }
        // Only blanks may follow the number, so "12 " stands for a number and "12px" does not.
        return *end != 0;
    }
    return true;
}

// Lets a clip that is still loading compare as undefined in Equals2 and StrictEquals.
VexValue* LoadingAsUndefined(VexValue* v) {
    return v->getVtblIndex() == kVexKindLoadingMovieInstance ? Undefined() : v;
}

// Branch arguments are indices of decoded instructions, not byte offsets, so a jump is plain
// pointer arithmetic. The index is not checked here.
const VexInstruction* At(const Ctx& c, int32_t index) {
    return c.stream->Instructions().data() + index;
}

VexValue* PoolEntry(VM& vm, int index) {
    // The pool is the one the last DefineDictionary set or the running function brought along, so
    // the same index can name different entries at different times. A bad index or an empty entry
    // reads as undefined.
    const VexConstantPool pool = vm.CurrentPool();
    if (index < 0 || index >= pool.count || pool.entries == nullptr) {
        return Undefined();
    }
    return pool.entries[index] != nullptr ? pool.entries[index] : Undefined();
}

// ---------------------------------------------------------------------------
// Arithmetic

template <class IntOp, class FloatOp>
void Arithmetic(VM& vm, IntOp intOp, FloatOp floatOp) {
    // The left operand was pushed first and so is b: for 7 - 2 the stack holds 7 below 2, and the
    // operations receive (7, 2). The result is an integer only when both operands are integers.
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (BothIntegers(a, b)) {
        Replace(vm, 2, Int(intOp(int64_t(IntOf(b)), int64_t(IntOf(a)))));
    } else if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isInteger() && b->isInteger()) {
        Replace(vm, 2, Int(intOp(int64_t(b->toInteger()), int64_t(a->toInteger()))));
    } else {
        // Every other mix is worked out in floats, even when the operands look whole: the text "4"
        // times the integer 2 gives the float 8.0, not the integer 8.
        Replace(vm, 2, Float(floatOp(b->toFloat(), a->toFloat())));
    }
}

// Adds numerically whatever the operands are; joining text is left to Add2 and StringAdd.
void H_Add(VM& vm, Ctx&, const In&) {
    Arithmetic(
        vm, [](int64_t b, int64_t a) { return Wrap(b + a); },
        [](float b, float a) { return b + a; });
}

void H_Subtract(VM& vm, Ctx&, const In&) {
    Arithmetic(
        vm, [](int64_t b, int64_t a) { return Wrap(b - a); },
        [](float b, float a) { return b - a; });
}

void H_Multiply(VM& vm, Ctx&, const In&) {
    Arithmetic(
        vm, [](int64_t b, int64_t a) { return Wrap(b * a); },
        [](float b, float a) { return b * a; });
}

template <class FloatOp>
void Division(VM& vm, FloatOp op) {
    // Shared by Divide and Modulo. Both give a float even for whole operands, so 6 / 2 is the
    // float 3.0.
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    // A zero divisor gives undefined in any version, so scripts see neither an infinity nor a NaN
    // made by dividing by zero.
    if ((V7() && (a->isUndefined() || b->isUndefined())) || a->toFloat() == 0.0f) {
        Replace(vm, 2, Undefined());
        return;
    }
    Replace(vm, 2, Float(op(b->toFloat(), a->toFloat())));
}

void H_Divide(VM& vm, Ctx&, const In&) {
    Division(vm, [](float b, float a) { return b / a; });
}

void H_Modulo(VM& vm, Ctx&, const In&) {
    // The remainder takes the sign of the dividend: -7 modulo 3 is -1.
    Division(vm, [](float b, float a) { return std::fmod(b, a); });
}

void Step(VM& vm, int delta) {
    VexValue* a = Op(vm, 0);
    if (a->isInteger()) {
        // Stepping an integer wraps at the 32-bit limits, so incrementing 2147483647 gives
        // -2147483648. Operands of other kinds become floats.
        Replace(vm, 1, Int(Wrap(int64_t(IntOf(a)) + delta)));
    } else if (V7() && a->isUndefined()) {
        Replace(vm, 1, Undefined());
    } else if (a->isInteger()) {
        Replace(vm, 1, Int(Wrap(int64_t(a->toInteger()) + delta)));
    } else {
        Replace(vm, 1, Float(a->toFloat() + float(delta)));
    }
}

void H_Increment(VM& vm, Ctx&, const In&) {
    Step(vm, 1);
}

void H_Decrement(VM& vm, Ctx&, const In&) {
    Step(vm, -1);
}

void H_Add2(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (BothIntegers(a, b)) {
        Replace(vm, 2, Int(Wrap(int64_t(IntOf(a)) + IntOf(b))));
        return;
    }
    // Text on either side turns the addition into joining. Without text, the result's kind depends
    // on both operands.
    if (!a->isString() && !b->isString()) {
        if (V7() && (a->isUndefined() || b->isUndefined())) {
            Replace(vm, 2, Undefined());
        } else if ((a->isInteger() || b->isInteger()) && !a->isFloat() && !b->isFloat()) {
            // One integer is enough for an integer result when no float takes part: 1 + true is an
            // integer, while true + true falls to the float case below.
            Replace(vm, 2, Int(Wrap(int64_t(a->toInteger()) + b->toInteger())));
        } else {
            Replace(vm, 2, Float(a->toFloat() + b->toFloat()));
        }
        return;
    }
    // The left operand b comes first in the joined text. Version 7 spells undefined out as a word;
    // in other versions the value's own toString decides.
    JXStringC text = V7() && b->isUndefined() ? JXStringC("undefined") : Text(b);
    text += V7() && a->isUndefined() ? JXStringC("undefined") : Text(a);
    Replace(vm, 2, Str(text));
}

// ---------------------------------------------------------------------------
// Comparison

bool NearlyEqual(float x, float y) {
    // A NaN on either side makes the difference NaN and the comparison false, so NaN is equal to
    // nothing, itself included.
    return std::fabs(x - y) < kEqualTolerance;
}

void H_Equals(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    // Unlike StringEquals and Equals2, this answers undefined even when both operands are
    // undefined.
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isInteger() && b->isInteger()) {
        Replace(vm, 2, Bool(b->toInteger() == a->toInteger()));
    } else {
        Replace(vm, 2, Bool(NearlyEqual(a->toFloat(), b->toFloat())));
    }
}

void H_LessThan(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isInteger() && b->isInteger()) {
        Replace(vm, 2, Bool(b->toInteger() < a->toInteger()));
    } else {
        Replace(vm, 2, Bool(b->toFloat() < a->toFloat()));
    }
}

// A comparison of two integers followed by a conditional branch: the branch
// is taken here on the comparison's outcome, without the boolean the branch
// would pop at once. False when the next instruction is no such branch or
// the dispatch loop has work of its own before it.
bool BranchOnOutcome(VM& vm, Ctx& c, bool outcome) {
    // The cursor has already moved past the comparison, so it points at the instruction that would
    // consume the outcome.
    const VexInstruction& next = *c.cursor;
    if ((next.op != vex_op::BranchIfTrue && next.op != vex_op::BranchIfFalse) ||
        !vm.RunsNextUnchecked(c)) {
        return false;
    }
    // From here on the pair is handled as one step. Until now nothing was popped, so a false
    // return leaves both operands in place for the ordinary Replace.
    vm.Values().Pop(2);
    ++c.cursor;
    // The branch is taken when outcome and branch kind agree: a false outcome before BranchIfFalse
    // compares false with false and jumps, while a false outcome before BranchIfTrue falls
    // through.
    if (outcome == (next.op == vex_op::BranchIfTrue)) {
        c.cursor = At(c, next.arg);
    }
    DrainFlush(vm);
    return true;
}

void H_LessThan2(VM& vm, Ctx& c, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    // Loop conditions are mostly integer comparisons, so this case comes first and may swallow the
    // branch that follows.
    if (BothIntegers(a, b)) {
        const bool less = IntOf(b) < IntOf(a);
        if (!BranchOnOutcome(vm, c, less)) {
            Replace(vm, 2, Bool(less));
        }
    } else if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isString() && b->isString()) {
        // Two strings compare by bytes and not as numbers: "10" is less than "9". This test has to
        // precede the number test, which would turn ordinary words into undefined.
        Replace(vm, 2, Bool(std::strcmp(Text(b).c_str(), Text(a).c_str()) < 0));
    } else if (IsNaNValue(a) || IsNaNValue(b)) {
        // A comparison with something that is no number, such as "abc" < 5, has no answer and
        // gives undefined.
        Replace(vm, 2, Undefined());
    } else if (!a->isFloat() && !b->isFloat()) {
        Replace(vm, 2, Bool(b->toInteger() < a->toInteger()));
    } else {
        Replace(vm, 2, Bool(b->toFloat() < a->toFloat()));
    }
}

void H_Greater(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isString() && b->isString()) {
        // The operands are swapped rather than the sign: b is greater than a exactly when a sorts
        // before b.
        Replace(vm, 2, Bool(std::strcmp(Text(a).c_str(), Text(b).c_str()) < 0));
    } else if (a->isFloat() || b->isFloat()) {
        Replace(vm, 2, Bool(b->toFloat() > a->toFloat()));
    } else {
        Replace(vm, 2, Bool(b->toInteger() > a->toInteger()));
    }
}

void H_StringEquals(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        // Two undefined values are equal in version 7, but undefined against anything else has no
        // answer.
        Replace(vm, 2, a->isUndefined() && b->isUndefined() ? Bool(true) : Undefined());
        return;
    }
    Replace(vm, 2, Bool(Text(a) == Text(b)));
}

// Decides whether Equals2 compares a number with the tolerance: "1.5" counts as fractional, "15"
// does not, because the text is searched for a decimal point.
bool Fractional(VexValue* v) {
    return v->isFloat() || (v->isString() && std::strchr(Text(v).c_str(), '.') != nullptr);
}

bool Equals2(VexValue* a, VexValue* b) {
    // The tests below rely on their order. Loading clips and undefined are settled first, then
    // unlike kinds, like kinds, number conversions, and last identity.
    a = LoadingAsUndefined(a);
    b = LoadingAsUndefined(b);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        return a->isUndefined() && b->isUndefined();
    }
    auto simple = [](VexValue* v) { return IsNumber(v) || v->isBoolean() || v->isString(); };
    // Numbers, booleans and strings may be compared across kinds. Once another kind takes part,
    // both must be of the same kind or the answer is false, save for two undefined values.
    if ((!simple(a) || !simple(b)) && a->getVtblIndex() != b->getVtblIndex()) {
        return a->isUndefined() && b->isUndefined();
    }
    // Past the kind test an undefined a means that b is of the same kind, so the two are equal.
    if (a->isUndefined()) {
        return true;
    }
    if (a->isInteger() && b->isInteger()) {
        return b->toInteger() == a->toInteger();
    }
    if (a->isFloat() && b->isFloat()) {
        return a->toFloat() == b->toFloat();
    }
    if (a->isString() && b->isString()) {
        return Text(a) == Text(b);
    }
    // At least one side is a number and the other can be read as one. Text such as "abc" does not
    // get in here and is compared further down without conversion.
    if ((IsNumber(a) && !IsNaNValue(b)) || (IsNumber(b) && !IsNaNValue(a))) {
        if (a->isInteger()) {
            // The integer 5 equals "5.0005" through the tolerance, since that text has a decimal
            // point, and equals "5" through the integer comparison.
            return Fractional(b) ? NearlyEqual(float(a->toInteger()), b->toFloat())
                                 : b->toInteger() == a->toInteger();
        }
        if (b->isInteger()) {
            return Fractional(a) ? NearlyEqual(a->toFloat(), float(b->toInteger()))
                                 : b->toInteger() == a->toInteger();
        }
        return NearlyEqual(a->toFloat(), b->toFloat());
    }
    // Reached by text against a number it does not stand for: "abc" against 5 compares "abc" with
    // "5" and is false.
    if (a->isString() && !b->isBoolean()) {
        return Text(a) == Text(b);
    }
    // Objects, arrays and functions of one kind are equal only when they are the very same value.
    // Text against a boolean ends here too and is therefore unequal.
    if (!a->isBoolean()) {
        return a == b;
    }
    // With a boolean on top, another boolean compares as 0 or 1; text does not convert, so true
    // and "1" are unequal.
    if (!b->isString()) {
        return b->toInteger() == a->toInteger();
    }
    return a == b;
}

void H_Equals2(VM& vm, Ctx&, const In&) {
    Replace(vm, 2, Bool(Equals2(Op(vm, 0), Op(vm, 1))));
}

bool StrictEquals(VexValue* a, VexValue* b) {
    a = LoadingAsUndefined(a);
    b = LoadingAsUndefined(b);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        return a->isUndefined() && b->isUndefined();
    }
    // Integer and float count as one kind here, so 1 and 1.0 may still be equal. Any other
    // difference of kind settles the answer, so "1" and 1 are unequal.
    if (!(IsNumber(a) && IsNumber(b)) && a->getVtblIndex() != b->getVtblIndex()) {
        return false;
    }
    if (a->isFloat()) {
        // Floats use the tolerance here, whereas Equals2 compares two floats exactly.
        return NearlyEqual(a->toFloat(), b->toFloat());
    }
    if (a->isInteger() || a->isBoolean()) {
        // An integer against an integer is exact. An integer against a float, or two booleans, go
        // through the float comparison; whole values of 0 and 1 lose nothing by that.
        return b->isInteger() ? b->toInteger() == a->toInteger()
                              : NearlyEqual(float(a->toInteger()), b->toFloat());
    }
    if (a->isString()) {
        // The case of the letters is ignored here, whereas Equals2 compares text exactly.
        return Text(a).EqualNoCase(Text(b));
    }
    return a == b;
}

void H_StrictEquals(VM& vm, Ctx&, const In&) {
    Replace(vm, 2, Bool(StrictEquals(Op(vm, 0), Op(vm, 1))));
}

// ---------------------------------------------------------------------------
// Logic and bits

bool NonZero(VexValue* v) {
    // Used by And and Or: a value that stands for no number, such as an object or the text "abc",
    // counts as true, while the text "0" counts as false. Not asks the value's own toBool instead.
    return IsNaNValue(v) || v->toFloat() != 0.0f;
}

// Both operands were evaluated before this runs, so nothing is short-circuited, and the result is
// a boolean rather than one of the operands.
void H_And(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isInteger() && b->isInteger()) {
        Replace(vm, 2, Bool(a->toInteger() != 0 && b->toInteger() != 0));
    } else {
        Replace(vm, 2, Bool(NonZero(a) && NonZero(b)));
    }
}

void H_Or(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
    } else if (a->isInteger() && b->isInteger()) {
        Replace(vm, 2, Bool(a->toInteger() != 0 || b->toInteger() != 0));
    } else {
        Replace(vm, 2, Bool(NonZero(a) || NonZero(b)));
    }
}

void H_Not(VM& vm, Ctx&, const In&) {
    Replace(vm, 1, Bool(!Op(vm, 0)->toBool()));
}

template <class BitOp>
void Bits(VM& vm, BitOp op) {
    // The operation receives the top value first, the reverse of Arithmetic's order, which matters
    // for the shifts: there the first parameter is the count and the second the value shifted.
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (V7() && (a->isUndefined() || b->isUndefined())) {
        Replace(vm, 2, Undefined());
        return;
    }
    Replace(vm, 2, Int(op(uint32_t(a->toInteger()), uint32_t(b->toInteger()))));
}

void H_BitAnd(VM& vm, Ctx&, const In&) {
    Bits(vm, [](uint32_t a, uint32_t b) { return int32_t(a & b); });
}

void H_BitOr(VM& vm, Ctx&, const In&) {
    Bits(vm, [](uint32_t a, uint32_t b) { return int32_t(a | b); });
}

void H_BitXor(VM& vm, Ctx&, const In&) {
    Bits(vm, [](uint32_t a, uint32_t b) { return int32_t(a ^ b); });
}

void H_BitLShift(VM& vm, Ctx&, const In&) {
    Bits(vm, [](uint32_t a, uint32_t b) {
        // The count keeps six bits, so 64 shifts by 0 and -1 by 63. Counts of 32 to 63 give 0
        // explicitly, because C++ leaves such a shift of a 32-bit value undefined.
        const uint32_t count = a & 63u;
        return count < 32 ? int32_t(b << count) : 0;
    });
}

void H_BitRShift(VM& vm, Ctx&, const In&) {
    Bits(vm, [](uint32_t a, uint32_t b) {
        uint32_t count = a & 63u;
        // Counts of 32 to 63 act as 31, which leaves 0 for a non-negative value and -1 for a
        // negative one.
        count = count > 31 ? 31 : count;
        const int32_t value = int32_t(b);
        // Arithmetic shift written without relying on signed shifts.
        return value >= 0 ? int32_t(b >> count) : int32_t(~(~b >> count));
    });
}

// ---------------------------------------------------------------------------
// Strings and conversions

void H_StringLength(VM& vm, Ctx&, const In&) {
    Replace(vm, 1, Int(int32_t(Text(Op(vm, 0)).GetLength())));
}

void H_SubString(VM& vm, Ctx&, const In&) {
    const int32_t count = Op(vm, 0)->toInteger();
    const int32_t index = Op(vm, 1)->toInteger();
    const JXStringC text = Text(Op(vm, 2));
    // Script positions start at 1, and 0 or less is read as 1. "hello" with index 2 and count 3
    // starts at offset 1 and gives "ell".
    const long start = index > 1 ? long(index) - 1 : 0;
    JXStringC result;
    // A negative count takes the rest of the text, and a count of zero leaves the result empty.
    if (count < 0) {
        result = text.UTF8_Mid(start);
    } else if (count > 0) {
        result = text.UTF8_Mid(start, count);
    }
    Replace(vm, 3, Str(result));
}

// Joins the operands as text whatever their kinds, so 1 and 2 give "12", where Add2 would give 3.
void H_StringAdd(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    JXStringC text = V7() && b->isUndefined() ? JXStringC("undefined") : Text(b);
    text += V7() && a->isUndefined() ? JXStringC("undefined") : Text(a);
    Replace(vm, 2, Str(text));
}

void H_AsciiToChar(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    if (a->isUndefined()) {
        Replace(vm, 1, Undefined());
        return;
    }
    // Only the low eight bits count: 321 becomes 65, the letter A. 256 becomes the terminator
    // itself and so gives an empty string.
    char text[2] = {char(uint8_t(a->toInteger())), 0};
    Replace(vm, 1, Str(text));
}

void H_ToInteger(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    Replace(vm, 1, V7() && a->isUndefined() ? Undefined() : Int(a->toInteger()));
}

// Numbers stay on the stack untouched, and a value that stands for no number becomes undefined
// rather than a NaN.
void H_ToNumber(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    if (IsNumber(a)) {
        return;
    }
    if (IsNaNValue(a) || (V7() && a->isUndefined())) {
        Replace(vm, 1, Undefined());
        return;
    }
    // The decimal point in the text decides the kind of the result: "2.5" becomes a float and "25"
    // an integer. Booleans have no point in their text and become integers.
    if (std::strchr(Text(a).c_str(), '.') != nullptr) {
        Replace(vm, 1, Float(a->toFloat()));
    } else {
        Replace(vm, 1, Int(a->toInteger()));
    }
}

void H_ToString(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    if (a->isString()) {
        return;
    }
    Replace(vm, 1, V7() && a->isUndefined() ? Str("undefined") : Str(Text(a)));
}

void H_Random(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    const uint32_t max = uint32_t(a->toInteger());
    // Undefined and 0 give 0: a zero divisor has no remainder.
    if (a->isUndefined() || max == 0) {
        Replace(vm, 1, Int(0));
        return;
    }
    // The remainder keeps the result below the limit: a limit of 10 gives 0 to 9.
    Replace(vm, 1, Int(int32_t(gVexRandomSource() % max)));
}

void H_GetTimer(VM& vm, Ctx&, const In&) {
    vm.stackPush(Int(gnCurTick));
}

// Serves opcodes that are accepted but have no effect. It pops nothing, so operands pushed for
// such an opcode stay on the stack.
void H_Nothing(VM&, Ctx&, const In&) {}

// ---------------------------------------------------------------------------
// Pushes and the stack

void H_Push(VM& vm, Ctx&, const In& in) {
    for (int32_t i = 0; i < in.items->count; ++i) {
        vm.stackPushIndirect(in.items->values[i]);
    }
}

void H_DefineDictionary(VM& vm, Ctx&, const In& in) {
    // Replaces the current pool as a whole. Functions defined afterwards capture this pool, so
    // their indices keep their meaning when another dictionary is set later.
    vm.SetCurrentPool({in.items->count, in.items->values});
}

void H_Push0(VM& vm, Ctx&, const In&) {
    vm.stackPush(Int(0));
}

void H_Push1(VM& vm, Ctx&, const In&) {
    vm.stackPush(Int(1));
}

void H_PushTrue(VM& vm, Ctx&, const In&) {
    vm.stackPush(Bool(true));
}

void H_PushFalse(VM& vm, Ctx&, const In&) {
    vm.stackPush(Bool(false));
}

void H_PushUndefined(VM& vm, Ctx&, const In&) {
    vm.stackPush(Undefined());
}

void H_PushThis(VM& vm, Ctx&, const In&) {
    // Pushes the name as text for a later variable lookup; H_PushThisVariable does that lookup
    // itself and pushes the value.
    vm.stackPush(Str("this"));
}

void H_PushGlobal(VM& vm, Ctx&, const In&) {
    vm.stackPush(Str("_global"));
}

void H_PushThisVariable(VM& vm, Ctx& c, const In&) {
    // The name is fetched once and then shared by later runs, which saves building a string each
    // time the opcode runs.
    static const JXStringC* const pkThis = VexPredefinedName("this");
    const JXStringC& kThis = *pkThis;
    vm.stackPush(vm.getVariable(c.target, c.withObject, &kThis, 0, 1, 0));
}

void H_PushGlobalVariable(VM& vm, Ctx&, const In&) {
    vm.stackPush(gpGlobalGlobalObject);
}

void H_PushString(VM& vm, Ctx&, const In& in) {
    vm.stackPush(Str(*in.text));
}

void H_PushStringDict(VM& vm, Ctx&, const In& in) {
    vm.stackPush(PoolEntry(vm, in.arg));
}

void H_PushFloat(VM& vm, Ctx&, const In& in) {
    // A value prepared beforehand is pushed as it is, which saves creating a float on each run.
    if (in.literal != nullptr) {
        vm.stackPush(in.literal);
        return;
    }
    float value = 0.0f;
    const uint32_t bits = uint32_t(in.arg);
    // The argument carries the bit pattern of the float, not its integer value. Copying the bytes
    // reinterprets it without breaking C++'s aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    vm.stackPush(Float(value));
}

void H_PushInteger(VM& vm, Ctx&, const In& in) {
    vm.stackPush(in.literal != nullptr ? in.literal : Int(in.arg));
}

void H_Pop(VM& vm, Ctx&, const In&) {
    const int count = vm.stackCount();
    // Values below the frame base belong to the code that called the running function, so a
    // surplus pop must not reach them.
    if (count > vm.FrameBase()) {
        vm.stackPop();
    }
    if (count == 1 && gpValuesToRelease != nullptr && gpValuesToRelease->GetNumValues() != 0) {
        gpValuesToRelease->ReleaseValues();
    }
}

void H_PushDuplicate(VM& vm, Ctx&, const In&) {
    vm.stackPush(Op(vm, 0));
}

void H_StackSwap(VM& vm, Ctx&, const In&) {
    if (vm.stackCount() < 2) {
        return;
    }
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    // Both values need a reference of their own before the pop, since the stack may hold the last
    // one. PushNoInc then hands those references back, so nothing is released afterwards. Pushing
    // a first leaves b on top.
    a->AddRef();
    b->AddRef();
    vm.Values().Pop(2);
    vm.Values().PushNoInc(a);
    vm.Values().PushNoInc(b);
}

// ---------------------------------------------------------------------------
// Variables and members

void GetVariableOp(VM& vm, Ctx& c) {
    VexValue* a = Op(vm, 0);
    // An undefined name stays on the stack as the result, without a lookup for the text of
    // undefined.
    if (a->isUndefined()) {
        return;
    }
    JXStringC storage;
    const JXStringC& name = NameText(a, storage);
    // The name may still be read out of the operand during the lookup, so that operand must stay
    // on the stack until Replace.
    Replace(vm, 1, vm.getVariable(c.target, c.withObject, &name, 0, 1, 0));
}

void SetVariableOp(VM& vm, Ctx& c) {
    JXStringC storage;
    // The value is on top and the name below it. The combined opcodes depend on this order: they
    // push or compute the value over a name that is already there.
    const JXStringC& name = NameText(Op(vm, 1), storage);
    vm.setVariable(c.target, c.withObject, &name, Op(vm, 0), 1, 1, 0);
    // Popping comes after the assignment because both operands are borrowed from the stack.
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
    DrainFlush(vm);
}

void H_GetVariable(VM& vm, Ctx& c, const In&) {
    GetVariableOp(vm, c);
}

void H_SetVariable(VM& vm, Ctx& c, const In&) {
    SetVariableOp(vm, c);
}

void H_PushZeroSetVar(VM& vm, Ctx& c, const In&) {
    vm.stackPush(Int(0));
    SetVariableOp(vm, c);
}

void H_PushStringGetVar(VM& vm, Ctx& c, const In& in) {
    VexValue* value =
        c.withObject == nullptr ? vm.ReadMember(c.target, *in.text, true, false, in.slot) : nullptr;
    vm.stackPush(value != nullptr ? value
                                  : vm.getVariable(c.target, c.withObject, in.text, 0, 1, 0));
}

void H_StringDictByteGetVar(VM& vm, Ctx& c, const In& in) {
    const JXStringC name = Text(PoolEntry(vm, in.arg));
    vm.stackPush(vm.getVariable(c.target, c.withObject, &name, 0, 1, 0));
}

void GetMemberOp(VM& vm) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    // Reading a member of undefined, or with an undefined name, gives undefined and raises no
    // exception.
    if (a->isUndefined() || b->isUndefined()) {
        Replace(vm, 2, Undefined());
        return;
    }
    // A numeric index below the limit reads the element directly, without making text of the
    // number. Larger indices and other names go through the ordinary member lookup.
    if (b->isArray() && IsNumber(a) && a->toInteger() < VexArray::kMaxArrayIndex) {
        Replace(vm, 2, static_cast<VexArray*>(b)->get(a->toInteger()));
        return;
    }
    JXStringC storage;
    const JXStringC& name = NameText(a, storage);
    // Members of the external object are variables of the host, so the host is asked by name and
    // its answer, null included, is passed to Replace.
    if (b->isExtern()) {
        VexValue* value =
            VexHostCall(gVexFuncs.GetExternVariable, (VexValue*)nullptr, name.c_str());
        Replace(vm, 2, value);
        return;
    }
    Replace(vm, 2, vm.getVariable(b, nullptr, &name, 0, 0, 1));
}

void SetMemberOp(VM& vm, Ctx& c) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    VexValue* object = Op(vm, 2);
    // The stack holds the object, then the name, then the value on top. Array elements skip the
    // name lookup as in GetMemberOp.
    if (object->isArray() && IsNumber(b) && b->toInteger() < VexArray::kMaxArrayIndex) {
        static_cast<VexArray*>(object)->set(b->toInteger(), a);
    } else if (object->ContainsNativeHashVirtual() || object->isCIH()) {
        JXStringC storage;
        const JXStringC& name = NameText(b, storage);
        vm.setVariable(object, c.withObject, &name, a, 1, 0, 1);
        // Giving an object a new prototype link by assignment marks it as having a class, which is
        // what lets PushMethodReceiver track it as a receiver. The first character is tested
        // before the whole name because this runs on ordinary member writes too.
        if (name[0] == '_' && name == "__proto__" && (object->isObject() || object->isCIH())) {
            object->setHasClass(1);
        }
    } else if (object->isExtern()) {
        const JXStringC name = Text(b);
        const JXStringC value = Text(a);
        VexHostCall(gVexFuncs.SetExternVariable, name.c_str(), value.c_str());
    }
    // Values that take no members reach this point with nothing stored, and the three operands are
    // still removed.
    vm.stackSafePop(vm.stackCount() < 3 ? vm.stackCount() : 3);
    DrainFlush(vm);
}

void H_GetMember(VM& vm, Ctx&, const In&) {
    GetMemberOp(vm);
}

void H_SetMember(VM& vm, Ctx& c, const In&) {
    SetMemberOp(vm, c);
}

void H_PushStringGetMember(VM& vm, Ctx&, const In& in) {
    // The instruction's text is the member name here, whereas in H_PushStringSetVar and
    // H_PushStringSetMember it is the value to be stored.
    vm.stackPush(Str(*in.text));
    GetMemberOp(vm);
}

void H_StringDictByteGetMember(VM& vm, Ctx&, const In& in) {
    vm.stackPush(PoolEntry(vm, in.arg));
    GetMemberOp(vm);
}

void H_PushStringSetVar(VM& vm, Ctx& c, const In& in) {
    vm.stackPush(Str(*in.text));
    SetVariableOp(vm, c);
}

void H_PushStringSetMember(VM& vm, Ctx& c, const In& in) {
    vm.stackPush(Str(*in.text));
    SetMemberOp(vm, c);
}

void H_StoreRegister(VM& vm, Ctx&, const In& in) {
    // The value stays on the stack, so an assignment can store it and still use it as an operand.
    VexScriptFunctionBase::SetRegisterValue(in.arg, Op(vm, 0));
}

void H_DefineLocal(VM& vm, Ctx& c, const In&) {
    const JXStringC name = Text(Op(vm, 1));
    // Inside a function the name goes to the function's own locals; at the timeline's level there
    // are none, so it becomes a variable of the target.
    if (vm.CurrentFunction() != nullptr) {
        VexSetInLocalScope(vm.CurrentFunction(), &name, Op(vm, 0));
    } else {
        vm.setVariable(c.target, c.withObject, &name, Op(vm, 0), 0, 1, 0);
    }
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
}

void H_DefineLocal2(VM& vm, Ctx& c, const In&) {
    const JXStringC name = Text(Op(vm, 0));
    if (VexScriptFunctionBase* running = vm.CurrentFunction()) {
        VexFrameStack* frames = VexScriptFunctionBase::spFrameStack != nullptr
                                    ? VexScriptFunctionBase::spFrameStack
                                    : running->GetEnclosingFrameStack();
        // A declaration without a value must not wipe a local that already exists, so undefined is
        // stored only when the name is missing from the frame in force, or when there is no frame
        // at all.
        if (frames == nullptr || frames->GetHash().HashFindKey(&name) < 0) {
            VexSetInLocalScope(running, &name, Undefined());
        }
    } else if (vm.getVariable(c.target, c.withObject, &name, 0, 1, 0)->isUndefined()) {
        vm.setVariable(c.target, c.withObject, &name, Undefined(), 0, 1, 0);
    }
    vm.stackSafePop(1);
}

void H_Delete(VM& vm, Ctx& c, const In&) {
    VexValue* b = Op(vm, 1);
    if (b->ContainsNativeHashVirtual()) {
        const JXStringC name = Text(Op(vm, 0));
        // A null value asks setVariable to remove the name instead of storing something.
        vm.setVariable(b, c.withObject, &name, nullptr, 1, 1, 0);
    }
    // The answer is 1 whether or not anything was removed, and also when the value can hold no
    // members.
    Replace(vm, 2, Int(1));
}

void H_Delete2(VM& vm, Ctx& c, const In&) {
    const JXStringC name = Text(Op(vm, 0));
    vm.setVariable(c.target, c.withObject, &name, nullptr, 1, 1, 0);
    Replace(vm, 1, Int(1));
}

void H_Enumerate(VM& vm, Ctx& c, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* value = a;
    // Text names a variable whose value is enumerated; any other operand is enumerated itself.
    if (a->isString()) {
        const JXStringC name = Text(a);
        value = vm.getVariable(c.target, c.withObject, &name, 0, 1, 0);
    }
    // The stack may hold the last reference to the value, and the walk below still needs its
    // table, so it is kept until the end.
    value->AddRef();
    vm.stackSafePop(1);
    // Undefined goes below the names, so a script that pops them one at a time knows the end when
    // it meets it.
    vm.stackPushNoInc(Undefined());
    VexNativeHash* table = value->GetNativeHashVirtual();
    // The walk goes from the object up its prototypes, and 256 tables are the limit, so a chain
    // that loops back on itself still ends. A name held by both an object and its prototype is
    // pushed twice. An abort stops the walk between tables.
    for (int step = 0; table != nullptr && step < 256 && !vm.Aborting(); ++step) {
        for (VexHashItem* item = table->GetFirstItem(); item != nullptr;
             item = table->GetNextItem(item)) {
            if (item->key.EqualNoCase("__proto__") || item->key.EqualNoCase("prototype")) {
                continue;
            }
            vm.stackPush(Str(item->key));
        }
        VexValue* proto = table->Get__Proto__();
        table = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    value->Release();
}

// ---------------------------------------------------------------------------
// Flow

void H_BranchAlways(VM& vm, Ctx& c, const In& in) {
    c.cursor = At(c, in.arg);
    DrainFlush(vm);
}

void H_BranchIfTrue(VM& vm, Ctx& c, const In& in) {
    // The condition is read before the pop, which may release the value.
    const bool jump = Op(vm, 0)->toBool();
    vm.stackSafePop(1);
    if (jump) {
        c.cursor = At(c, in.arg);
    }
    DrainFlush(vm);
}

void H_BranchIfFalse(VM& vm, Ctx& c, const In& in) {
    const bool jump = !Op(vm, 0)->toBool();
    vm.stackSafePop(1);
    if (jump) {
        c.cursor = At(c, in.arg);
    }
    DrainFlush(vm);
}

void H_Return(VM&, Ctx& c, const In&) {
    // The value stack is left as it is, so a return value pushed before this stays on top for the
    // code that ran the stream.
    c.stop = true;
}

void H_With(VM& vm, Ctx& c, const In& in) {
    VexValue* a = Op(vm, 0);
    // With an undefined operand the whole block is skipped: the argument is the instruction behind
    // it.
    if (a->isUndefined()) {
        VexDropCounted(c.withObject);
        c.withEnd = nullptr;
        c.cursor = At(c, in.arg);
    } else {
        VexValue* object = nullptr;
        vm.valueToObject(c.target, nullptr, a, &object);
        // A value that names no object runs the block without a with object.
        VexAssignCounted(c.withObject, object);
        // The context holds one with object and one end, so an inner block replaces those of an
        // outer one.
        c.withEnd = object != nullptr ? At(c, in.arg) : nullptr;
    }
    vm.stackSafePop(1);
}

void SetTargetTo(Ctx& c, VexValue* object) {
    // A changed target uses the same field as a with object, which is why name lookups and ClipOf
    // follow it without further tests. Clearing the end means that no block end applies to it, and
    // null returns to the stream's own target.
    VexAssignCounted(c.withObject, object);
    c.withEnd = nullptr;
}

void H_SetTarget(VM& vm, Ctx& c, const In& in) {
    const JXStringC& t = *in.text;
    if (t.IsEmpty()) {
        SetTargetTo(c, nullptr);
        return;
    }
    if (t[0] != '.' && t[0] != '/') {
        JXStringC trimmed = t;
        // Trailing slashes do not belong to the name: "menu/" is looked up as "menu".
        trimmed.TrimRight("/");
        SetTargetTo(c, vm.getObject(c.target, nullptr, &trimmed));
        return;
    }
    VexValue* clip = c.target;
    for (const char* p = t.c_str(); p[0] == '.' && p[1] == '.'; p += 2) {
        // Each leading ".." moves one parent up from the stream's target. At a clip without a
        // parent the step changes nothing, so the target stays at the topmost clip.
        if (clip != nullptr && clip->isCIH(true) && static_cast<VexCIH*>(clip)->GetParent()) {
            clip = static_cast<VexCIH*>(clip)->GetParent();
        }
    }
    SetTargetTo(c, clip);
}

void H_SetTarget2(VM& vm, Ctx& c, const In&) {
    const JXStringC t = Text(Op(vm, 0));
    if (t.IsEmpty()) {
        SetTargetTo(c, nullptr);
    } else {
        // Here the path is resolved with the with object taken into account, whereas H_SetTarget
        // passes none.
        SetTargetTo(c, vm.getObject(c.target, c.withObject, &t));
    }
    vm.stackSafePop(1);
}

template <class Function, class Record>
void DefineFunction(VM& vm, Ctx& c, const In& in, const Record* record) {
    // The body lies inline in the stream, so the cursor goes behind it first; otherwise defining
    // the function would also run it.
    c.cursor = At(c, in.arg);
    auto* function = new Function(vm.CurrentFunction(), record, c.target);
    if (function == nullptr) {
        return;
    }
    // The body may run after another DefineDictionary has replaced the current pool, so the
    // function keeps the one its indices were written for.
    function->CaptureConstantPool(vm.CurrentPool());
    // A named function becomes a variable and leaves nothing on the stack. An unnamed one is an
    // expression, so it is pushed for whatever uses it next.
    if (!record->name.IsEmpty()) {
        vm.setVariable(c.target, c.withObject, &record->name, function, 1, 1, 0);
    } else {
        vm.stackPush(function);
    }
}

void H_DefineFunction(VM& vm, Ctx& c, const In& in) {
    DefineFunction<VexScriptFunction1>(vm, c, in, in.function);
}

void H_DefineFunction2(VM& vm, Ctx& c, const In& in) {
    DefineFunction<VexScriptFunction2>(vm, c, in, in.function2);
}

void H_Throw(VM& vm, Ctx&, const In&) {
    // The exception is recorded while the stack still holds the value; popping first could drop
    // the last reference.
    vm.SetPendingException(Op(vm, 0));
    vm.stackSafePop(1);
}

void H_Try(VM& vm, Ctx& c, const In& in) {
    const VexTryBlock& t = *in.tryBlock;
    const int entry = vm.stackCount();
    // The blocks are run as nested streams from here, so the outer cursor moves behind the whole
    // statement before the first of them starts.
    c.cursor = At(c, in.arg);
    const VexInstruction* code = c.stream->Instructions().data();
    const unsigned char* base = c.stream->Begin();
    // The block starts are instruction indices, but runStream wants a byte address, so each index
    // is turned into the offset its instruction has in the stream.
    vm.runStream(base + code[t.tryStart].offset, c.target, t.trySize, c.inst);
    if (vm.PendingException() != nullptr && !vm.Aborting() && (t.flags & kVexTryHasCatch) != 0) {
        VexValue* caught = vm.PendingException();
        // The pending slot may hold the last reference, so the value is taken over before the slot
        // is cleared. It must be cleared before the catch block runs, or that block would start
        // with an exception already pending.
        caught->AddRef();
        vm.ClearPendingException();
        if ((t.flags & kVexTryCatchInRegister) != 0) {
            VexScriptFunctionBase::SetRegisterValue(t.catchRegister, caught);
        } else if (vm.CurrentFunction() != nullptr) {
            VexSetInLocalScope(vm.CurrentFunction(), &t.catchName, caught);
        } else {
            vm.setVariable(c.target, nullptr, &t.catchName, caught, 1, 1, 0);
        }
        caught->Release();
        vm.runStream(base + code[t.catchStart].offset, c.target, t.catchSize, c.inst);
    }
    // The finally block runs after success, after a caught exception and with one still pending,
    // but not once the interpreter is aborting.
    if ((t.flags & kVexTryHasFinally) != 0 && !vm.Aborting()) {
        VexValue* held = vm.PendingException();
        if (held != nullptr) {
            held->AddRef();
            vm.ClearPendingException();
        }
        vm.runStream(base + code[t.finallyStart].offset, c.target, t.finallySize, c.inst);
        if (held != nullptr) {
            // An exception put aside for the finally block comes back only if that block raised
            // none; otherwise the newer exception replaces it.
            if (vm.PendingException() == nullptr) {
                vm.SetPendingException(held);
            }
            held->Release();
        }
    }
    // An exception may leave half-used operands behind, so the stack is cut back to its depth at
    // the start of the statement.
    vm.Values().PopTo(entry);
}

// ---------------------------------------------------------------------------
// Calls

void CallFunctionOp(VM& vm, Ctx& c, const In& in) {
    VexValue* a = Op(vm, 0);
    const int count = ToInteger(Op(vm, 1));
    // An array in place of the function stands for its first element.
    if (a->isArray()) {
        a = static_cast<VexArray*>(a)->get(0);
    }
    VexValue* function = a;
    VexValue* thisObject = c.target;
    if (a->isString()) {
        JXStringC storage;
        const JXStringC& path = NameText(a, storage);
        // A plain path: the split would give the target and the path
        // itself (ReadMember answers only for plain paths).
        VexValue* found =
            c.withObject == nullptr ? vm.ReadMember(c.target, path, true, false, in.slot) : nullptr;
        if (found != nullptr) {
            // This and the plain lookup below leave the stream's target as the this-object; only a
            // path that names an owner changes it.
            function = found;
        } else if (c.withObject == nullptr && VM::IsPlainPath(path.c_str())) {
            function = vm.getVariable(c.target, nullptr, &path, 0, 1, 0);
        } else {
            VexValue* object = nullptr;
            JXStringC name;
            // A path with parts is split: the last part names the function and the part before it
            // the object, which also becomes the this-object of the call. If no object is found,
            // the target stands in for it.
            vm.getContext(c.target, c.withObject, &path, &object, name);
            function =
                vm.getVariable(object != nullptr ? object : c.target, c.withObject, &name, 0, 1, 0);
            thisObject = object != nullptr ? object : c.target;
        }
    }
    // The pop may drop the last references to both values. It removes just the function and the
    // count, so the arguments are on top when callFunction takes over.
    function->AddRef();
    thisObject->AddRef();
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
    vm.callFunction(thisObject, function, count);
    thisObject->Release();
    function->Release();
}

bool IsPrototypeChainMember(VexValue* start, VexValue* wanted) {
    VexNativeHash* table = start != nullptr ? start->GetNativeHashVirtual() : nullptr;
    // The search begins with the first prototype, not with the value itself, and gives up after
    // 256 links so that a looping chain ends.
    for (int step = 0; table != nullptr && step < 256; ++step) {
        VexValue* proto = table->Get__Proto__();
        if (proto == wanted) {
            return true;
        }
        table = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    return false;
}

// A receiver with a class goes on the method-object stack for the call
// unless the call runs inside one of its own methods; true when it went on.
bool PushMethodReceiver(VM& vm, Ctx& c, VexValue* thisObject) {
    if (!thisObject->getHasClass()) {
        return false;
    }
    VexValue* r = thisObject;
    VexValue* m = vm.TopOfMethodObjectStack();
    bool push = false;
    if (m == nullptr) {
        // A call through super concerns the object that is running, so the object named "this"
        // goes on the stack in its place.
        if (r == c.super) {
            static const JXStringC* const pkThis = VexPredefinedName("this");
            const JXStringC& kThis = *pkThis;
            r = vm.getVariable(c.target, nullptr, &kThis, 0, 1, 0);
        }
        push = true;
    } else if (r == m || (r->isCIH(true) && static_cast<VexCIH*>(r)->GetParent() == m)) {
        push = true;
    } else {
        // If the receiver is among the prototypes of the object already on top, this is a call to
        // a base class method, and the running object stays the receiver.
        push = !IsPrototypeChainMember(m, r);
    }
    // The method-call bit is set only when the push succeeded, so that PopMethodReceiver, called
    // only after a true answer, undoes exactly what was done here.
    if (push && vm.MethodObjects().Push(r)) {
        if (r->isObject()) {
            static_cast<VexObject*>(r)->setMethodCall(true);
        }
        return true;
    }
    return false;
}

void PopMethodReceiver(VM& vm) {
    VexValue* r = vm.TopOfMethodObjectStack();
    if (r != nullptr && r->isObject()) {
        static_cast<VexObject*>(r)->setMethodCall(false);
    }
    vm.MethodObjects().Pop(1);
}

bool IsPopOrShift(const JXStringC& name) {
    // The length is compared first because this is asked after array calls of any name, and most
    // names fail on it.
    return (name.GetLength() == 3 && name.EqualNoCase("pop")) ||
           (name.GetLength() == 5 && name.EqualNoCase("shift"));
}

// CallMethod's most frequent case: an array's own native method named by a
// string, with an integer count, where no call's locals can hold the name.
// The three operands leave the stack with their
// references, which go back after the call in the order the general path
// releases them, so nothing is counted up and down around the call.
bool CallArrayNativeMethod(VM& vm, Ctx& c) {
    VexValueStack& values = vm.Values();
    // All conditions are tested before the stack changes, so a false answer leaves CallMethodOp
    // the operands just as they were.
    if (values.Count() < 3 || vm.CurrentFunction() != nullptr) {
        return false;
    }
    VexValue* a = values.TopUnchecked();
    VexValue* b = values.SecondUnchecked();
    VexValue* cValue = values.At(2);
    if (!a->getIsDefined() || a->getVtblIndex() != kVexKindString || !b->isArray() ||
        !cValue->isInteger()) {
        return false;
    }
    const JXStringC& name = static_cast<VexString*>(a)->GetString();
    VexValue* function = VexArray::MethodNamed(name);
    // Pushing the this-object is the last condition because it is the only one with an effect: an
    // earlier failure has nothing to undo.
    if (function == nullptr || !function->isNativeFunction() || !vm.ThisStack().Push(c.target)) {
        return false;
    }
    // From here this function owns the references of all three operands. The name is read out of
    // a's own text, so a must not be released before the test for pop and shift.
    values.TakeTopUnchecked(3);
    int count = IntOf(cValue);
    if (count < 0) {
        count = 0;
    }
    // The count is limited only after the operands are gone, so it covers just the arguments: with
    // two values left, a count of 5 becomes 2.
    if (count > values.Count()) {
        count = values.Count();
    }
    const bool pushedReceiver = PushMethodReceiver(vm, c, b);
    vm.callFunction(b, function, count);
    if (pushedReceiver) {
        PopMethodReceiver(vm);
    }
    VexValue* result = vm.stackAt(0);
    if (result != nullptr && !result->isUndefined() && IsPopOrShift(name) &&
        vm.PendingException() == nullptr) {
        // Those methods hand over the reference the array held.
        result->Release();
    }
    vm.ThisStack().Pop(1);
    b->Release();
    cValue->Release();
    a->Release();
    return true;
}

void CallMethodOp(VM& vm, Ctx& c) {
    if (CallArrayNativeMethod(vm, c)) {
        return;
    }
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    VexValue* cValue = Op(vm, 2);
    int count = ToInteger(cValue);
    if (count < 0) {
        count = 0;
    }
    VexValue* function = nullptr;
    // The name is read in place: a string operand's own text (held until
    // the end, as the stack no longer holds it after the pop below), any
    // other value's text made here.
    JXStringC storage;
    const JXStringC* namePointer = &storage;
    // An undefined name means that the object itself is called. On a prototype this is how a super
    // constructor is reached: H_Extends has stored the base class as the prototype's constructor.
    if (a == Undefined()) {
        static const JXStringC* const pkSuper = VexPredefinedName("super");
        namePointer = pkSuper;
        function = b->isPrototype() ? static_cast<VexPrototype*>(b)->GetConstructor() : b;
    } else {
        namePointer = &NameText(a, storage);
    }
    const JXStringC& name = *namePointer;
    // A call on undefined runs nothing but must still clear its operands: with two arguments, five
    // values go and undefined takes their place.
    if (b->isUndefined()) {
        vm.stackSafePop(PopCount(vm, count, 3));
        vm.stackPush(Undefined());
        return;
    }
    a->AddRef();
    // The destructor releases the name's value on both remaining ways out, the abort and the
    // normal end, so no return needs its own release.
    struct NameHolder {
        VexValue* value;
        ~NameHolder() { value->Release(); }
    } const nameHolder{a};
    if (!vm.ThisStack().Push(c.target)) {
        vm.Abort("this stack full");
        return;
    }
    b->AddRef();
    cValue->AddRef();
    vm.stackSafePop(vm.stackCount() < 3 ? vm.stackCount() : 3);
    // Only arguments are left on the stack now, so a count larger than the stack is cut to what is
    // there.
    if (count > vm.stackCount()) {
        count = vm.stackCount();
    }
    if (function == nullptr || function->isUndefined()) {
        // An array answers its own methods before anything else is asked,
        // once no call's locals can hold the name.
        function =
            b->isArray() && vm.CurrentFunction() == nullptr ? VexArray::MethodNamed(name) : nullptr;
        if (function == nullptr) {
            function = vm.getVariable(b, nullptr, &name, 0, 1, 0);
        }
    }
    // The this-object is held from the moment it is chosen: choosing may
    // pop the only stack slot that kept it.
    VexValue* thisObject = b;
    thisObject->AddRef();
    auto choose = [&](VexValue* chosen) {
        // The new object is counted before the old one is released, since both may be the same
        // value.
        chosen->AddRef();
        thisObject->Release();
        thisObject = chosen;
    };
    // These two names are handled here only when the object has no member of that name, so a
    // script's own method wins.
    if (function->isUndefined() && (name.EqualNoCase("apply") || name.EqualNoCase("call"))) {
        function = b;
        if (!IsNumber(cValue)) {
            choose(cValue);
            // When the count operand is not a number, it serves as the this-object and the real
            // count is the value now on top.
            count = Op(vm, 0)->toInteger();
            if (count > 1) {
                VexValue* below = Op(vm, 1);
                // With more than one argument the first becomes the this-object, unless it is
                // undefined; either way it is taken off the arguments.
                if (!below->isUndefined()) {
                    choose(below);
                }
                vm.stackSafePop(1);
                --count;
            }
            vm.stackSafePop(1);
        } else if (count > 0) {
            // The first argument becomes the this-object: f.call(o, 1, 2) arrives with count 3 and
            // goes on with o and count 2.
            choose(Op(vm, 0));
            vm.stackSafePop(1);
            --count;
        } else {
            choose(Undefined());
        }
        if (name.EqualNoCase("apply") && count > 0 && Op(vm, 0)->isArray()) {
            VexArray* list = static_cast<VexArray*>(Op(vm, 0));
            list->AddRef();
            vm.stackSafePop(1);
            // Elements are pushed from the last to the first, so element 0 ends on top, where a
            // call expects its first argument.
            for (int32_t i = list->GetLength() - 1; i >= 0; --i) {
                vm.stackPush(list->get(i));
            }
            // The array counted as one argument and is replaced by its elements: a count of 1 and
            // a list of three gives 1 + 3 - 1 = 3, limited to what the stack holds.
            count = PopCount(vm, count, list->GetLength() - 1);
            list->Release();
        }
    }
    if (count > vm.stackCount()) {
        count = vm.stackCount();
    }
    // The function may be a value that only a variable keeps alive, and the call can overwrite
    // that variable, so it is held until the call is over.
    function->AddRef();
    const bool pushedReceiver = PushMethodReceiver(vm, c, thisObject);
    VexValue* callThis = thisObject;
    // The identity test first: the chain test is a pure query of two
    // global lookups and a walk, needless for every other receiver.
    if (thisObject == gpGlobalMovieclipPrototype && thisObject->isMCInParentChain()) {
        // The top of the this stack is the target pushed above; the entry below it belongs to the
        // surrounding call, whose object is the one the method should act on.
        VexValue* below = vm.ThisStack().At(1);
        if (below != nullptr) {
            callThis = below;
        }
    }
    vm.callFunction(callThis, function, count);
    if (pushedReceiver) {
        PopMethodReceiver(vm);
    }
    VexValue* result = vm.stackAt(0);
    // An undefined result and one left behind by an exception are excluded: in neither case did an
    // array element change hands.
    if (result != nullptr && !result->isUndefined() && thisObject->isArray() &&
        IsPopOrShift(name) && vm.PendingException() == nullptr) {
        // Those methods hand over the reference the array held.
        result->Release();
    }
    function->Release();
    thisObject->Release();
    // Undoes the push made before the function was looked up.
    vm.ThisStack().Pop(1);
    b->Release();
    cValue->Release();
}

void H_CallFunction(VM& vm, Ctx& c, const In& in) {
    CallFunctionOp(vm, c, in);
}

void H_CallMethod(VM& vm, Ctx& c, const In&) {
    CallMethodOp(vm, c);
}

void PopResult(VM& vm) {
    // An exception means that the call left no result to drop, and values below the frame base are
    // not this frame's to pop.
    if (vm.stackCount() > vm.FrameBase() && vm.PendingException() == nullptr) {
        vm.stackPop();
    }
    DrainFlush(vm);
}

void SetResult(VM& vm, Ctx& c) {
    // Without a proper result the variable keeps its old value.
    if (vm.PendingException() != nullptr || vm.Aborting()) {
        return;
    }
    // The script pushed the variable's name before the call's operands, so with those consumed the
    // result lies directly on the name, as SetVariableOp expects.
    SetVariableOp(vm, c);
}

void H_CallFuncAndPop(VM& vm, Ctx& c, const In& in) {
    CallFunctionOp(vm, c, in);
    PopResult(vm);
}

void H_CallFuncSetVar(VM& vm, Ctx& c, const In& in) {
    CallFunctionOp(vm, c, in);
    SetResult(vm, c);
}

void H_CallMethodPop(VM& vm, Ctx& c, const In&) {
    CallMethodOp(vm, c);
    PopResult(vm);
}

void H_CallMethodSetVar(VM& vm, Ctx& c, const In&) {
    CallMethodOp(vm, c);
    SetResult(vm, c);
}

void H_DictCallFuncPop(VM& vm, Ctx& c, const In& in) {
    // The pool entry takes the place of the function name that a separate push would have put on
    // top; the rest is the ordinary call.
    vm.stackPush(PoolEntry(vm, in.arg));
    H_CallFuncAndPop(vm, c, in);
}

void H_DictCallFuncSetVar(VM& vm, Ctx& c, const In& in) {
    vm.stackPush(PoolEntry(vm, in.arg));
    H_CallFuncSetVar(vm, c, in);
}

void H_DictCallMethodPop(VM& vm, Ctx& c, const In& in) {
    vm.stackPush(PoolEntry(vm, in.arg));
    H_CallMethodPop(vm, c, in);
}

void H_DictCallMethodSetVar(VM& vm, Ctx& c, const In& in) {
    vm.stackPush(PoolEntry(vm, in.arg));
    H_CallMethodSetVar(vm, c, in);
}

// ---------------------------------------------------------------------------
// Construction and classes

void H_NewObject(VM& vm, Ctx& c, const In&) {
    const JXStringC name = Text(Op(vm, 0));
    const int count = Op(vm, 1)->toInteger();
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
    VexValue* object = vm._createObject(c.target, c.withObject, &name, count, true);
    if (object != nullptr) {
        // The object comes back with a reference for the caller, and the stack takes that
        // reference over instead of adding one.
        vm.stackPushNoInc(object);
    } else {
        vm.stackPush(Undefined());
    }
}

void H_NewMethod(VM& vm, Ctx& c, const In&) {
    const JXStringC name = Text(Op(vm, 0));
    VexValue* b = Op(vm, 1);
    const int count = Op(vm, 2)->toInteger();
    // The pop below may drop the last reference to the object whose member names the class, and
    // the creation still needs it.
    b->AddRef();
    vm.stackSafePop(vm.stackCount() < 3 ? vm.stackCount() : 3);
    VexValue* object = nullptr;
    if (name.IsEmpty()) {
        object = b;
        object->AddRef();
        vm.stackSafePop(count);
    } else {
        object = vm._createObject(b, c.withObject, &name, count, true);
    }
    b->Release();
    if (object != nullptr) {
        vm.stackPushNoInc(object);
    } else {
        vm.stackPush(Undefined());
    }
}

void H_InitArray(VM& vm, Ctx&, const In&) {
    int n = Op(vm, 0)->toInteger();
    vm.stackSafePop(1);
    if (n < 0) {
        n = 0;
    }
    if (n > vm.stackCount()) {
        n = vm.stackCount();
    }
    std::vector<VexValue*> values;
    for (int i = 0; i < n; ++i) {
        // The top value becomes element 0. The pointers are borrowed, so the values stay on the
        // stack until the array has been built from them.
        values.push_back(Op(vm, i));
    }
    VexArray* array = new VexArray(n, values.data());
    vm.stackSafePop(n);
    vm.stackPush(array != nullptr ? static_cast<VexValue*>(array) : Undefined());
}

void H_InitObject(VM& vm, Ctx& c, const In&) {
    int n = Op(vm, 0)->toInteger();
    vm.stackSafePop(1);
    if (n < 0) {
        n = 0;
    }
    // Doubled in 64 bits because a large count would overflow. With 7 values on the stack and a
    // count of 5, three pairs are read.
    if (2 * int64_t(n) > vm.stackCount()) {
        n = vm.stackCount() / 2;
    }
    static const JXStringC* const pkObject = VexPredefinedName("object");
    const JXStringC& kObject = *pkObject;
    VexValue* object = vm._createObject(c.target, c.withObject, &kObject, 0, true);
    if (object != nullptr) {
        VexNativeHash* table = object->GetNativeHashVirtual();
        for (int i = 0; i < n && table != nullptr; ++i) {
            // In each pair the value lies above its name, so pair i has its value at 2i and its
            // name at 2i + 1.
            const JXStringC name = Text(Op(vm, 2 * i + 1));
            table->Set(&name, Op(vm, 2 * i));
        }
    }
    vm.stackSafePop(2 * n);
    if (object != nullptr) {
        vm.stackPushNoInc(object);
    } else {
        vm.stackPush(Undefined());
    }
}

const char* TypeName(VexValue* a) {
    // Undefined is asked first, because the kind alone does not settle it.
    if (a->isUndefined()) {
        return "undefined";
    }
    switch (a->getVtblIndex()) {
        case kVexKindInteger:
        case kVexKindFloat:
            return "number";
        case kVexKindBoolean:
            return "boolean";
        case kVexKindString:
        case kVexKindStringObject:
            return "string";
        case kVexKindObject:
        case kVexKindArray:
            return "object";
        case kVexKindSpriteInstance:
        case kVexKindMovieRootInstance:
            return "movieclip";
        case kVexKindLoadingMovieInstance:
            return "undefined";
        case kVexKindNone:
            return "null";
        case kVexKindNativeFunction:
        case kVexKindScriptFunction1:
        case kVexKindScriptFunction2:
        case kVexKindScriptFunctionByteCodeBlock:
            return "function";
        default:
            return a->isCIH() ? "object" : "";
    }
}

void H_TypeOf(VM& vm, Ctx&, const In&) {
    Replace(vm, 1, Str(TypeName(Op(vm, 0))));
}

void H_InstanceOf(VM& vm, Ctx&, const In&) {
    if (vm.stackCount() < 2) {
        // With an operand missing, whatever is there gives way to undefined, so the script still
        // finds one result.
        Replace(vm, vm.stackCount(), Undefined());
        return;
    }
    Replace(vm, 2, Bool(vm.isObjectOfType(Op(vm, 1), Op(vm, 0))));
}

void H_CastOp(VM& vm, Ctx&, const In&) {
    if (vm.stackCount() < 2) {
        Replace(vm, vm.stackCount(), Undefined());
        return;
    }
    VexValue* a = Op(vm, 0);
    // The operands are the reverse of InstanceOf's: the object is on top and the type below. The
    // result is the object itself or undefined.
    Replace(vm, 2, vm.isObjectOfType(a, Op(vm, 1)) ? a : Undefined());
}

VexValue* PrototypeOf(VexValue* constructor) {
    VexNativeHash* table = constructor->GetNativeHashVirtual();
    if (table == nullptr) {
        return nullptr;
    }
    // A prototype is made on first need and stored in the constructor's table, so later calls get
    // the same one; this is what lets inheritance tests compare prototypes by identity.
    if (table->GetPrototype() == nullptr) {
        VexPrototype* prototype = new VexPrototype(8);
        if (prototype == nullptr) {
            return nullptr;
        }
        const JXStringC kConstructor("__constructor__");
        // VexPrototype keeps this name in its own field, so the link back to the constructor does
        // not appear among the members.
        prototype->objectMemberSet(nullptr, &kConstructor, constructor);
        table->SetPrototype(prototype);
    }
    return table->GetPrototype();
}

void H_ImplementsOp(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    int n = Op(vm, 1)->toInteger();
    if (n < 0) {
        n = 0;
    }
    // Two of the values are the class and the count, so a stack of 5 leaves room for at most three
    // interfaces.
    if (int64_t(n) + 2 > vm.stackCount()) {
        n = vm.stackCount() >= 2 ? vm.stackCount() - 2 : 0;
    }
    if (a->isScriptFunction() || a->isNativeFunction()) {
        std::vector<VexValue*> prototypes;
        for (int i = 0; i < n; ++i) {
            VexValue* prototype = PrototypeOf(Op(vm, i + 2));
            // Undefined fills the place of an interface without a table, so the list still has as
            // many elements as the count says.
            prototypes.push_back(prototype != nullptr ? prototype : Undefined());
        }
        VexArray* list = new VexArray(n, prototypes.data());
        const JXStringC kInterfaces("__INTERFACES__");
        if (list != nullptr) {
            a->GetNativeHashVirtual()->Set(&kInterfaces, list);
            // Objects made later from this constructor receive the same list and count in
            // _createObject, where DoesImplementObject finds them.
            static_cast<VexObject*>(a)->SetImplementedObjects(list, n);
        }
    }
    vm.stackSafePop(PopCount(vm, n, 2));
}

void H_Extends(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    VexValue* b = Op(vm, 1);
    if (a->ContainsNativeHashVirtual() && b->isScriptFunction()) {
        VexValue* superPrototype = PrototypeOf(a);
        VexValue* subPrototype = PrototypeOf(b);
        if (superPrototype != nullptr && subPrototype != nullptr) {
            const JXStringC kConstructor("__constructor__");
            // The derived prototype's constructor becomes the base class instead of the derived
            // one, which is what a super call reads in CallMethodOp.
            subPrototype->objectMemberSet(nullptr, &kConstructor, a);
            a->setHasClass(1);
            b->setHasClass(1);
            // Links the derived prototype to the base one, so lookups and type tests on derived
            // objects continue into the base class.
            subPrototype->GetNativeHashVirtual()->Set__Proto__(superPrototype);
        }
    }
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
}

// ---------------------------------------------------------------------------
// Timeline, clip and URL opcodes. The clip of an opcode is the with object
// when that is a clip, else the stream's target when that is one.

bool IsClip(const VexValue* v) {
    // Other character kinds are CIH values as well, but they have no timeline, so just the sprite
    // and the movie root count as clips. Null is allowed.
    if (v == nullptr || !v->isCIH()) {
        return false;
    }
    const int kind = v->getVtblIndex();
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance;
}

VexCharacterSpriteInstBase* SpriteInst(VexValue* v) {
    return IsClip(v)
               ? dynamic_cast<VexCharacterSpriteInstBase*>(static_cast<VexCIH*>(v)->GetInstance())
               : nullptr;
}

VexCIH* ClipOf(const Ctx& c) {
    if (IsClip(c.withObject)) {
        return static_cast<VexCIH*>(c.withObject);
    }
    return IsClip(c.target) ? static_cast<VexCIH*>(c.target) : nullptr;
}

void SetPlaying(VexCIH* clip, bool playing) {
    // A null clip or one without a sprite instance is passed over silently, so callers may hand in
    // the result of ClipOf untested.
    if (VexCharacterSpriteInstBase* sprite = SpriteInst(clip)) {
        sprite->flags = playing ? (sprite->flags | VexCharacterSpriteInstBase::kPlayingFlag)
                                : (sprite->flags & ~VexCharacterSpriteInstBase::kPlayingFlag);
    }
}

void JumpAndSet(VexCIH* clip, int32_t frame, bool play) {
    if (clip == nullptr) {
        return;
    }
    // Jumping can change the display list and drop the clip, so a reference is held until the flag
    // has been set. The flag comes last, so the jump cannot override it.
    VexHoldRef keep(clip);
    clip->jumpToFrame(frame);
    SetPlaying(clip, play);
}

const VexMovie* TimelineOf(VexCIH* clip) {
    const VexCharacterSpriteInstBase* sprite = SpriteInst(clip);
    return sprite != nullptr && sprite->character != nullptr ? sprite->character->timeline.get()
                                                             : nullptr;
}

void StepTarget(Ctx& c, int32_t delta) {
    if (VexCharacterSpriteInstBase* sprite = SpriteInst(c.target)) {
        // Stepping moves the stream's own target, not a with object, and stops it there.
        JumpAndSet(static_cast<VexCIH*>(c.target), sprite->currentFrame + delta, false);
    }
}

void H_NextFrame(VM&, Ctx& c, const In&) {
    StepTarget(c, 1);
}

void H_PrevFrame(VM&, Ctx& c, const In&) {
    StepTarget(c, -1);
}

// H_Play checks the stream's target even when a with object is the clip that will play, so an
// undefined or loading target blocks the opcode.
bool TargetTakesControl(const Ctx& c) {
    return c.target != nullptr && !c.target->isUndefined() &&
           c.target->getVtblIndex() != kVexKindLoadingMovieInstance;
}

void H_Play(VM&, Ctx& c, const In&) {
    if (TargetTakesControl(c)) {
        SetPlaying(ClipOf(c), true);
    }
}

void H_Stop(VM&, Ctx& c, const In&) {
    // Only the stream's own target stops; a with object is not consulted.
    if (TargetTakesControl(c) && c.target->isCIH() &&
        static_cast<VexCIH*>(c.target)->GetInstance() != nullptr && IsClip(c.target)) {
        SetPlaying(static_cast<VexCIH*>(c.target), false);
    }
}

void H_GotoFrame(VM& vm, Ctx& c, const In& in) {
    JumpAndSet(ClipOf(c), in.arg, false);
    DrainFlush(vm);
}

void H_GotoLabel(VM&, Ctx& c, const In& in) {
    VexCIH* clip = ClipOf(c);
    const VexMovie* timeline = TimelineOf(clip);
    const int frame =
        timeline != nullptr && in.text != nullptr ? timeline->labelToFrame(in.text) : -1;
    // An unknown label gives -1, and the clip then neither moves nor stops.
    if (frame >= 0) {
        JumpAndSet(clip, frame, false);
    }
}

// The frame an operand names: an integer itself, a string a label path
// looked up in the clip the path names. -1 when there is none.
int32_t FrameOfOperand(VM& vm, Ctx& c, VexValue* a, VexCIH*& clip) {
    clip = ClipOf(c);
    if (a->isInteger()) {
        return a->toInteger();
    }
    if (!a->isString()) {
        return -1;
    }
    const JXStringC path = Text(a);
    VexValue* object = nullptr;
    JXStringC label;
    vm.getContext(c.target, c.withObject, &path, &object, label);
    // The label belongs to the clip its path names. When that is no clip, the null result makes
    // both callers do nothing instead of falling back to the current clip.
    clip = IsClip(object) ? static_cast<VexCIH*>(object) : nullptr;
    const VexMovie* timeline = TimelineOf(clip);
    return timeline != nullptr ? timeline->labelToFrame(&label) : -1;
}

void H_GotoFrame2(VM& vm, Ctx& c, const In& in) {
    VexCIH* clip = nullptr;
    const int32_t frame = FrameOfOperand(vm, c, Op(vm, 0), clip);
    if (frame >= 0 && clip != nullptr) {
        // A positive argument lets the clip play on from the frame; otherwise it stops there.
        JumpAndSet(clip, frame, in.arg > 0);
    }
    vm.stackSafePop(vm.stackCount() < 1 ? 0 : 1);
}

void H_CallFrame(VM& vm, Ctx& c, const In&) {
    VexCIH* clip = nullptr;
    const int32_t frame = FrameOfOperand(vm, c, Op(vm, 0), clip);
    // The frame's actions run on the same value stack, so the operand is removed before they
    // start.
    vm.stackSafePop(vm.stackCount() < 1 ? 0 : 1);
    VexMovie* timeline = const_cast<VexMovie*>(TimelineOf(clip));
    if (frame >= 0 && timeline != nullptr) {
        VexHoldRef keep(clip);
        // Runs the frame's actions without moving the clip to it. The reference above keeps the
        // clip alive should those actions remove it.
        timeline->runFrameActions(clip, frame);
    }
}

// The position is the property number the script pushes, 0 for "_x" and 6 for "_alpha", so the
// order must not change.
constexpr const char* kPropertyNames[22] = {
    "_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
    "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
    "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
    "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
    "_xmouse",      "_ymouse",
};

const char* PropertyName(VexValue* index) {
    const int32_t i = index->toInteger();
    // A number outside the table gives null, which GetProperty answers with undefined and
    // SetProperty ignores.
    return i >= 0 && i < 22 ? kPropertyNames[i] : nullptr;
}

void H_GetProperty(VM& vm, Ctx& c, const In&) {
    const char* text = PropertyName(Op(vm, 0));
    VexValue* object = nullptr;
    vm.valueToObject(c.target, c.withObject, Op(vm, 1), &object);
    VexValue* result = Undefined();
    if (object != nullptr && text != nullptr) {
        const JXStringC name(text);
        VexValue* hit = object->objectMemberLookup(object, &name);
        if (hit == nullptr) {
            // The object's own members are asked first; a name they do not answer is then searched
            // among its children.
            hit = object->findChild(&name, object);
        }
        if (hit != nullptr) {
            result = hit;
        }
    }
    Replace(vm, 2, result);
}

void H_SetProperty(VM& vm, Ctx& c, const In&) {
    VexValue* value = Op(vm, 0);
    const char* text = PropertyName(Op(vm, 1));
    VexValue* object = nullptr;
    vm.valueToObject(c.target, c.withObject, Op(vm, 2), &object);
    if (object != nullptr && text != nullptr) {
        const JXStringC name(text);
        vm.setVariable(object, c.withObject, &name, value, 1, 0, 1);
    }
    vm.stackSafePop(vm.stackCount() < 3 ? vm.stackCount() : 3);
}

void H_CloneSprite(VM& vm, Ctx& c, const In&) {
    const int32_t depth = Op(vm, 0)->toInteger();
    _doCloneSprite(c.target, c.withObject, Op(vm, 2), Op(vm, 1), depth, nullptr);
    vm.stackSafePop(vm.stackCount() < 3 ? vm.stackCount() : 3);
}

void H_RemoveSprite(VM& vm, Ctx& c, const In&) {
    VexValue* a = Op(vm, 0);
    if (!a->isUndefined()) {
        VexValue* object = nullptr;
        vm.valueToObject(c.target, c.withObject, a, &object);
        if (object != nullptr && object->isCIH()) {
            auto* holder = static_cast<VexCIH*>(object);
            // A clip is removed through its parent's display list, so one without a parent stays.
            VexDisplayList* list =
                holder->GetParent() != nullptr ? holder->GetParent()->GetDisplayList() : nullptr;
            if (list != nullptr) {
                list->removeClonedObject(holder);
            }
        }
    }
    vm.stackSafePop(vm.stackCount() < 1 ? 0 : 1);
}

// The pointer a drag names through a host variable; -1 outside the two
// pointer records.
int DragPointer(const char* variable) {
    VexValue* value = VexHostCall(gVexFuncs.GetExternVariable, (VexValue*)nullptr, variable);
    // A missing host variable counts as pointer 0.
    const int32_t p = value != nullptr ? value->toInteger() : 0;
    return p == 0 || p == 1 ? int(p) : -1;
}

void H_StartDragMovie(VM& vm, Ctx& c, const In&) {
    const bool constrained = Op(vm, 2)->toBool();
    // The drag limits are on the stack only when the third value is true, so the number of
    // operands depends on that flag.
    const int pops = constrained ? 7 : 3;
    VexValue* target = Op(vm, 0);
    if (target->isString()) {
        const JXStringC path = Text(target);
        target = vm.getVariable(c.target, c.withObject, &path, 0, 1, 0);
    }
    const int p = DragPointer("draggingControllerId");
    if (p >= 0 && gpPool != nullptr && target != nullptr && target->isCIH()) {
        auto* clip = static_cast<VexCIH*>(target);
        VexPointerState& pointer = gpPool->Pointer(p);
        // The new clip is counted before the old one is dropped, since the script may start
        // dragging the clip that is already being dragged.
        clip->AddRef();
        VexDropCounted(pointer.dragged);
        pointer.dragged = clip;
        pointer.dragOffsetX = 0.0f;
        pointer.dragOffsetY = 0.0f;
        pointer.dragLeft = pointer.dragTop = pointer.dragRight = pointer.dragBottom = -9999.0f;
        clip->dropTarget = "";
        if (!Op(vm, 1)->toBool()) {
            // The distance between pointer and clip is kept so that the clip does not jump to the
            // pointer: with the pointer at 120 and the clip at 100, the offset is 20. When the
            // second operand is true, the offset stays zero.
            pointer.dragOffsetX = float(pointer.x) - clip->matrix.tx;
            pointer.dragOffsetY = float(pointer.y) - clip->matrix.ty;
        }
        if (constrained) {
            // The limits were pushed as left, top, right and bottom, so they come off in the
            // reverse order.
            pointer.dragBottom = Op(vm, 3)->toFloat();
            pointer.dragRight = Op(vm, 4)->toFloat();
            pointer.dragTop = Op(vm, 5)->toFloat();
            pointer.dragLeft = Op(vm, 6)->toFloat();
        }
    }
    vm.stackSafePop(vm.stackCount() < pops ? vm.stackCount() : pops);
}

void H_StopDragMovie(VM&, Ctx&, const In&) {
    const int p = DragPointer("stopDraggingControllerId");
    if (p < 0 || gpPool == nullptr) {
        return;
    }
    VexPointerState& pointer = gpPool->Pointer(p);
    VexCIH* dragged = pointer.dragged;
    // The slot gives up its reference here, and this function releases it at the end, after the
    // drop target has been worked out.
    pointer.dragged = nullptr;
    if (dragged == nullptr) {
        return;
    }
    if (dragged->getIsDefined() && dragged->GetParent() != nullptr) {
        const float x = dragged->GetProceduralProperty(0);
        const float y = dragged->GetProceduralProperty(1);
        VexCIH* below = dragged;
        // The walk goes on from whatever findInst returns for the current depth, and the guard
        // bounds the number of steps.
        for (int guard = 0; guard < 65536; ++guard) {
            VexDisplayList* list =
                below->GetParent() != nullptr ? below->GetParent()->GetDisplayList() : nullptr;
            if (list == nullptr) {
                break;
            }
            VexCIH* atDepth = nullptr;
            below = list->findInst(below->depth, nullptr, &atDepth);
            if (below == nullptr || !below->isCIH()) {
                break;
            }
            VexRect bounds;
            below->getBoundingRect(bounds);
            // The first instance whose bounds contain the dragged clip's position, edges included,
            // gives its name. If none does, the drop target stays empty as H_StartDragMovie set
            // it.
            if (x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom) {
                dragged->dropTarget = below->name;
                break;
            }
        }
    }
    dragged->Release();
}

bool EndsWithMovieSuffix(const JXStringC& url) {
    const long n = url.GetLength();
    if (n < 4 || url[n - 4] != '.') {
        return false;
    }
    const char* t = url.c_str() + n - 3;
    // Setting bit 0x20 turns capital letters into small ones, so "MENU.SWF" is recognised too.
    return (t[0] | 0x20) == 's' && (t[1] | 0x20) == 'w' && (t[2] | 0x20) == 'f';
}

// Longest URL the console's copy buffer holds.
constexpr long kMaxUrlLength = 255;

void H_GetUrl(VM&, Ctx&, const In& in) {
    const JXStringC url = in.text != nullptr ? *in.text : JXStringC("");
    const JXStringC target = in.text2 != nullptr ? *in.text2 : JXStringC("");
    if (VM::isFSCommand(url.c_str())) {
        // The command proper begins after the ten characters of the prefix.
        VexHostCall(gVexFuncs.Command, url.c_str() + 10, target.c_str());
        return;
    }
    if (url.GetLength() > kMaxUrlLength || VexRuntimeLinker() == nullptr) {
        return;  // longer than the copy buffer: ignored
    }
    if (EndsWithMovieSuffix(url)) {
        // The linker takes names without the suffix: "menu.swf" is loaded as "menu". An empty URL
        // is passed on as an empty name, and other URLs have no effect here.
        VexRuntimeLinker()->Load(url.Left(url.GetLength() - 4).c_str(), target.c_str());
    } else if (url.IsEmpty()) {
        VexRuntimeLinker()->Load("", target.c_str());
    }
}

void H_GetUrl2(VM& vm, Ctx& c, const In&) {
    VexValue* target = Op(vm, 0);
    const JXStringC url = Text(Op(vm, 1));
    // The target is used long after the pop, so it needs its own reference.
    target->AddRef();
    vm.stackSafePop(vm.stackCount() < 2 ? vm.stackCount() : 2);
    if (VM::isFSCommand(url.c_str())) {
        VexHostCall(gVexFuncs.Command, url.c_str() + 10, Text(target).c_str());
    } else if (!url.IsEmpty() && !EndsWithMovieSuffix(url)) {
        VexValue* into = target;
        if (target->isString()) {
            const JXStringC path = Text(target);
            into = vm.getVariable(c.target, c.withObject, &path, 0, 1, 0);
        }
        VM::loadVariables(into, c.withObject, &url);
    } else if (VexRuntimeLinker() != nullptr) {
        const JXStringC movie = url.GetLength() >= 4 ? url.Left(url.GetLength() - 4) : url;
        JXStringC targetName = Text(target);
        VexValue* named = vm.getVariable(c.target, c.withObject, &targetName, 0, 1, 0);
        if (named != nullptr && named->isCIH()) {
            // A target that names a clip is replaced by the clip's own name, so the linker
            // receives that instead of the text the script used.
            VM::getName(static_cast<VexCIH*>(named), targetName);
        }
        VexRuntimeLinker()->Load(movie.c_str(), targetName.c_str());
    }
    target->Release();
}

void H_Trace(VM& vm, Ctx&, const In&) {
    VexValue* a = Op(vm, 0);
    JXStringC line("VexTrace: ");
    line += V7() && a->isUndefined() ? JXStringC("undefined") : Text(a);
    line += "\n";
    if (gVexFuncs.DebugPrint != nullptr) {
        // The text goes in as an argument and not as the format, so percent signs in a script's
        // message are printed as they are.
        gVexFuncs.DebugPrint("%s", line.c_str());
    }
    vm.stackSafePop(vm.stackCount() < 1 ? 0 : 1);
}

void H_TargetPath(VM& vm, Ctx& c, const In&) {
    VexValue* object = nullptr;
    vm.valueToObject(c.target, c.withObject, Op(vm, 0), &object);
    VexValue* result = Undefined();
    // A clip gives its path, an object of another kind empty text, and an operand that names
    // nothing undefined.
    if (object != nullptr && object->isCIH()) {
        JXStringC path;
        VM::getName(static_cast<VexCIH*>(object), path);
        result = Str(path.c_str());
    } else if (object != nullptr) {
        result = Str("");
    }
    Replace(vm, 1, result);
}

void H_EndOrUnknown(VM&, Ctx& c, const In&) {
    // The stream check refuses these; should one run, the stream ends.
    c.stop = true;
}

struct TableBuilder {
    TableBuilder() {
        VM::Handler* t = VM::sGlobalTable;
        // The whole table is filled before the known opcodes are entered, so the dispatch finds a
        // handler even for an opcode not named below.
        for (int i = 0; i < kVexOpcodeSlots; ++i) {
            t[i] = H_EndOrUnknown;
        }
        namespace o = vex_op;
        for (uint8_t op : {o::ToggleQuality, o::StopSounds, o::WaitForFrame}) {
            t[op] = H_Nothing;
        }
        t[o::NextFrame] = H_NextFrame;
        t[o::PrevFrame] = H_PrevFrame;
        t[o::Play] = H_Play;
        t[o::Stop] = H_Stop;
        t[o::GotoFrame] = H_GotoFrame;
        t[o::GotoLabel] = H_GotoLabel;
        t[o::GotoFrame2] = H_GotoFrame2;
        t[o::CallFrame] = H_CallFrame;
        t[o::GetProperty] = H_GetProperty;
        t[o::SetProperty] = H_SetProperty;
        t[o::CloneSprite] = H_CloneSprite;
        t[o::RemoveSprite] = H_RemoveSprite;
        t[o::StartDragMovie] = H_StartDragMovie;
        t[o::StopDragMovie] = H_StopDragMovie;
        t[o::GetUrl] = H_GetUrl;
        t[o::GetUrl2] = H_GetUrl2;
        t[o::Trace] = H_Trace;
        t[o::TargetPath] = H_TargetPath;
        // The empty slots of the runtime do nothing and leave their operands.
        for (uint8_t op : {o::StringLessThan, o::MBLength, o::CharToAscii, o::MBSubString,
                           o::MBCharToAscii, o::MBAsciiToChar, o::BitURShift}) {
            t[op] = H_Nothing;
        }

        t[o::Add] = H_Add;
        t[o::Subtract] = H_Subtract;
        t[o::Multiply] = H_Multiply;
        t[o::Divide] = H_Divide;
        t[o::Modulo] = H_Modulo;
        t[o::Increment] = H_Increment;
        t[o::Decrement] = H_Decrement;
        t[o::Add2] = H_Add2;
        t[o::Equals] = H_Equals;
        t[o::LessThan] = H_LessThan;
        t[o::LessThan2] = H_LessThan2;
        t[o::Greater] = H_Greater;
        t[o::StringEquals] = H_StringEquals;
        t[o::Equals2] = H_Equals2;
        t[o::StrictEquals] = H_StrictEquals;
        t[o::And] = H_And;
        t[o::Or] = H_Or;
        t[o::Not] = H_Not;
        t[o::BitAnd] = H_BitAnd;
        t[o::BitOr] = H_BitOr;
        t[o::BitXor] = H_BitXor;
        t[o::BitLShift] = H_BitLShift;
        t[o::BitRShift] = H_BitRShift;
        t[o::StringLength] = H_StringLength;
        t[o::SubString] = H_SubString;
        t[o::StringAdd] = H_StringAdd;
        t[o::AsciiToChar] = H_AsciiToChar;
        t[o::ToInteger] = H_ToInteger;
        t[o::ToNumber] = H_ToNumber;
        t[o::ToString] = H_ToString;
        t[o::Random] = H_Random;
        t[o::GetTimer] = H_GetTimer;

        t[o::Push] = H_Push;
        t[o::DefineDictionary] = H_DefineDictionary;
        t[o::Push0] = H_Push0;
        t[o::Push1] = H_Push1;
        t[o::PushTrue] = H_PushTrue;
        t[o::PushFalse] = H_PushFalse;
        // Null is pushed as undefined: both opcodes share one handler.
        t[o::PushNULL] = H_PushUndefined;
        t[o::PushUndefined] = H_PushUndefined;
        t[o::PushThis] = H_PushThis;
        t[o::PushGlobal] = H_PushGlobal;
        t[o::PushThisVariable] = H_PushThisVariable;
        t[o::PushGlobalVariable] = H_PushGlobalVariable;
        t[o::PushString] = H_PushString;
        t[o::PushStringDictByte] = H_PushStringDict;
        t[o::PushStringDictWord] = H_PushStringDict;
        t[o::PushFloat] = H_PushFloat;
        t[o::PushByte] = H_PushInteger;
        t[o::PushWord] = H_PushInteger;
        t[o::PushDWord] = H_PushInteger;
        t[o::Pop] = H_Pop;
        t[o::PushDuplicate] = H_PushDuplicate;
        t[o::StackSwap] = H_StackSwap;

        t[o::GetVariable] = H_GetVariable;
        t[o::SetVariable] = H_SetVariable;
        t[o::PushZeroSetVar] = H_PushZeroSetVar;
        t[o::PushStringGetVar] = H_PushStringGetVar;
        t[o::StringDictByteGetVar] = H_StringDictByteGetVar;
        t[o::PushStringGetMember] = H_PushStringGetMember;
        t[o::StringDictByteGetMember] = H_StringDictByteGetMember;
        t[o::PushStringSetVar] = H_PushStringSetVar;
        t[o::PushStringSetMember] = H_PushStringSetMember;
        t[o::StoreRegister] = H_StoreRegister;
        t[o::GetMember] = H_GetMember;
        t[o::SetMember] = H_SetMember;
        t[o::DefineLocal] = H_DefineLocal;
        t[o::DefineLocal2] = H_DefineLocal2;
        t[o::Delete] = H_Delete;
        t[o::Delete2] = H_Delete2;
        t[o::Enumerate] = H_Enumerate;
        t[o::Enumerate2] = H_Enumerate;

        t[o::BranchAlways] = H_BranchAlways;
        t[o::BranchIfTrue] = H_BranchIfTrue;
        t[o::BranchIfFalse] = H_BranchIfFalse;
        t[o::Return] = H_Return;
        t[o::With] = H_With;
        t[o::SetTarget] = H_SetTarget;
        t[o::SetTarget2] = H_SetTarget2;
        t[o::DefineFunction] = H_DefineFunction;
        t[o::DefineFunction2] = H_DefineFunction2;
        t[o::Throw] = H_Throw;
        t[o::Try] = H_Try;

        t[o::CallFunction] = H_CallFunction;
        t[o::CallMethod] = H_CallMethod;
        t[o::CallFuncAndPop] = H_CallFuncAndPop;
        t[o::CallFuncSetVar] = H_CallFuncSetVar;
        t[o::CallMethodPop] = H_CallMethodPop;
        t[o::CallMethodSetVar] = H_CallMethodSetVar;
        t[o::DictCallFuncPop] = H_DictCallFuncPop;
        t[o::DictCallFuncSetVar] = H_DictCallFuncSetVar;
        t[o::DictCallMethodPop] = H_DictCallMethodPop;
        t[o::DictCallMethodSetVar] = H_DictCallMethodSetVar;
        t[o::NewObject] = H_NewObject;
        t[o::NewMethod] = H_NewMethod;
        t[o::InitArray] = H_InitArray;
        t[o::InitObject] = H_InitObject;
        t[o::TypeOf] = H_TypeOf;
        t[o::InstanceOf] = H_InstanceOf;
        t[o::CastOp] = H_CastOp;
        t[o::ImplementsOp] = H_ImplementsOp;
        t[o::Extends] = H_Extends;
    }
};

}  // namespace

// The array has static storage and is zeroed before gTableBuilder's constructor runs, so the
// entries written there are kept.
VexActionInterpreter::Handler VexActionInterpreter::sGlobalTable[185];

namespace {
// Exists for its constructor, which fills the handler table during static initialisation, before
// any stream runs from main.
const TableBuilder gTableBuilder;
}  // namespace

// ---------------------------------------------------------------------------
// Object construction

VexValue* VexActionInterpreter::_createObject(VexValue* context, VexValue* context2,
                                              const JXStringC* className, int argCount,
                                              bool callConstructor) {
    if (argCount < 0) {
        argCount = 0;
    }
    if (argCount > stackCount()) {
        argCount = stackCount();
    }
    VexValue* ctor = getVariable(context, context2, className, 0, 1, 0);
    if (ctor->isUndefined() || !ctor->CanCreateScriptObject()) {
        // The arguments are removed on failure too, so callers need not know how far the creation
        // got.
        stackSafePop(argCount);
        return nullptr;
    }
    VexObject* object = nullptr;
    if (className->EqualNoCase("Array")) {
        // One argument that is a whole, non-negative number is a length; anything else lists
        // elements. Array(3) gives length 3, while Array(2.5) gives one element.
        VexValue* first = argCount == 1 ? Op(*this, 0) : nullptr;
        if (first != nullptr && ((first->isInteger() && first->toInteger() >= 0) ||
                                 (first->isFloat() && first->toFloat() >= 0.0f &&
                                  std::fmod(first->toFloat(), 1.0f) == 0.0f))) {
            VexArray* array = new VexArray();
            const int32_t n = first->toInteger();
            // Lengths of a million elements and more make an empty array.
            if (array != nullptr && n > 0 && n < VexArray::kMaxArrayIndex) {
                // Writing the last element is what sets the length: for 3, index 2 is written.
                array->set(n - 1, Undefined());
            }
            object = array;
        } else {
            std::vector<VexValue*> values;
            for (int i = 0; i < argCount; ++i) {
                values.push_back(Op(*this, i));
            }
            object = new VexArray(argCount, values.data());
        }
    } else if (className->EqualNoCase("String")) {
        VexString* text = VexString::Create();
        if (text != nullptr && argCount == 1) {
            Op(*this, 0)->toString(text->GetString());
        }
        object = new VexStringObject(text);
        static const JXStringC* const pkStringName = VexPredefinedName("string");
        const JXStringC& kStringName = *pkStringName;
        // If the global object has an entry of that name, it takes over as the constructor, so its
        // prototype and its function are used from here on.
        if (VexValue* replacement = gpGlobalGlobalObject->Lookup(&kStringName)) {
            ctor = replacement;
        }
    } else {
        // The library classes by name; any other name is a generic object.
        object = VexCreateLibraryObject(*this, context, className, argCount);
        if (object == nullptr) {
            object = VexCreateObject(8);
        }
    }
    if (object == nullptr) {
        stackSafePop(argCount);
        return nullptr;
    }
    // This reference belongs to the caller and is handed out with the return. It also keeps the
    // new object alive while its constructor runs.
    object->AddRef();
    VexValue* prototype = PrototypeOf(ctor);
    object->setHasClass(1);
    // The bit marks the object as under construction and is cleared once the constructor has
    // returned.
    object->setMethodCall(true);
    if (prototype != nullptr) {
        object->GetHash().Set__Proto__(prototype);
    }
    if (ctor->isObject() || ctor->isScriptFunction()) {
        VexValue* interfaces = nullptr;
        const int n = static_cast<VexObject*>(ctor)->GetImplementedObjects(&interfaces);
        if (n > 0 && interfaces != nullptr) {
            object->SetImplementedObjects(interfaces, n);
        }
    }
    if (callConstructor) {
        if (mThisStack.Push(object)) {
            ctor->AddRef();
            // The depth the stack has without the arguments: with 6 values and 2 arguments it is
            // 4. Whatever the constructor returns above that depth is thrown away, since the new
            // object is the result.
            const int before = stackCount() - argCount;
            callFunction(object, ctor, argCount);
            if (stackCount() > before) {
                mValues.PopTo(before);
            }
            ctor->Release();
            mThisStack.Pop(1);
        } else {
            // The object is still returned after the abort, so callers release or push it in the
            // usual way.
            Abort("this stack full");
        }
    } else {
        stackSafePop(argCount);
    }
    object->setMethodCall(false);
    return object;
}

bool VexActionInterpreter::isObjectOfType(VexValue* object, VexValue* type) {
    if (object->ContainsNativeHashVirtual() && type->ContainsNativeHashVirtual()) {
        VexValue* p = type->GetNativeHashVirtual()->GetPrototype();
        // Clips are tested by their prototype chain alone. The other kinds go through
        // DoesImplementObject, which searches the chain and then the interface list.
        if (object->isCIH(true)) {
            return IsPrototypeChainMember(object, p);
        }
        if (object->isObject() || object->isArray() || object->isScriptFunction() ||
            object->isNativeFunction() || object->getVtblIndex() == kVexKindStringObject) {
            return static_cast<VexObject*>(object)->DoesImplementObject(p);
        }
        return false;
    }
    if (object->isScriptFunction() || object->isObject()) {
        return false;
    }
    // Values without member tables are of one type when their kinds match, so two strings pass and
    // a string and an integer do not.
    return object->getVtblIndex() == type->getVtblIndex();
}
