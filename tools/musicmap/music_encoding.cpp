#include "music_encoding.h"
#include "audio/music/MndrMap.h"

#include <cstdio>
#include <cstdlib>

namespace musicmap {

namespace {

enum Operation : uint32_t {
    kNop = 0,
    kFlow = 1,
    kWait = 2,
    kWaitBeat = 3,
    kGoTo = 4,
    kVolumeFade = 5,
    kDryFade = 6,
    kSendFade = 7,
    kSet = 8,
    kQueue = 9,
    kCallback = 13,
    kCalc = 14,
    kPause = 15,
    kBank = 16,
    kPitchFade = 17,
    kStretchFade = 18,
};

struct Value {
    uint32_t kind = 0;  // 0 literal, 1 track or event value, 2 variable
    int64_t value = 0;
};

struct NamedValue {
    const char* name;
    int index;
};
constexpr NamedValue kNamedValues[] = {{"branch", 1},  {"node", 2},   {"status", 17},
                                       {"random", 18}, {"clock", 19}, {"volume", 23}};
constexpr const char* kComparisons[] = {"always", "==", "!=", ">", "<", ">=", "<=", "?"};
constexpr const char* kCalcOperators[] = {"=", "+", "-", "*", "/", "%"};
constexpr const char* kFlowNames[] = {"while", "if", "elseif", "else", "end"};

class Encoder {
public:
    Encoder(const std::vector<std::string>& words, std::string* reason)
        : mWords(words), mReason(reason) {}

    bool Fail(const std::string& reason) {
        *mReason = reason;
        return false;
    }
    bool Has(size_t index) const { return index < mWords.size(); }
    bool Need(size_t count) {
        if (mWords.size() < count) {
            return Fail("'" + mWords[0] + "' needs more values");
        }
        return true;
    }
    bool Done(size_t count) {
        if (mWords.size() > count) {
            return Fail("unexpected '" + mWords[count] + "'");
        }
        return true;
    }
    // A value at `index`; `next` is the index after it.
    bool ReadValue(size_t index, Value* value, size_t* next) {
        if (!Need(index + 1)) {
            return false;
        }
        const std::string& word = mWords[index];
        if (word == "var" || word == "val") {
            if (!Need(index + 2)) {
                return false;
            }
            value->kind = word == "val" ? 1 : 2;
            if (!Integer(mWords[index + 1], &value->value)) {
                return false;
            }
            *next = index + 2;
            return true;
        }
        for (const NamedValue& named : kNamedValues) {
            if (word == named.name) {
                value->kind = 1;
                value->value = named.index;
                *next = index + 1;
                return true;
            }
        }
        value->kind = 0;
        *next = index + 1;
        return Integer(word, &value->value);
    }
    bool Integer(const std::string& word, int64_t* value) {
        char* end = nullptr;
        *value = std::strtoll(word.c_str(), &end, 0);
        if (word.empty() || end == nullptr || *end != '\0') {
            return Fail("'" + word + "' is not a number");
        }
        return true;
    }
    // Checks that `value` fits a field of `bits` bits, signed or not.
    bool Fits(int64_t value, int bits, bool isSigned, const char* what) {
        const int64_t lowest = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
        const int64_t highest =
            isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
        if (value < lowest || value > highest) {
            return Fail(std::string("cannot be encoded: ") + what + " " + std::to_string(value) +
                        " is outside " + std::to_string(lowest) + ".." + std::to_string(highest));
        }
        return true;
    }
    static uint32_t Place(int64_t value, int low, int bits) {
        return Mndr::Map::WithBits(0, low, bits, static_cast<uint32_t>(value));
    }
    bool Curve(const std::string& word, int64_t* curve) {
        if (word == "linear") {
            *curve = 1;
        } else if (word == "quadratic") {
            *curve = 2;
        } else if (word == "hyperbolic") {
            *curve = 3;
        } else {
            return Integer(word, curve);
        }
        return true;
    }

    const std::vector<std::string>& mWords;
    std::string* mReason;
};

uint32_t Word1(uint32_t operation, uint32_t kindA, uint32_t kindB) {
    return (operation << 17) | (kindA << 14) | (kindB << 12);
}

bool EncodeFlow(Encoder& e, uint32_t flowKind, ActionSource* action) {
    const auto& words = e.mWords;
    uint32_t word1 = Word1(kFlow, 0, 0) | (flowKind << 9);
    uint32_t word2 = 0;
    if (flowKind <= 2) {
        Value a;
        Value b;
        size_t at = 1;
        if (!e.Need(2)) {
            return false;
        }
        if (words[1] == "always") {
            at = 2;
        } else {
            if (!e.ReadValue(1, &a, &at) || !e.Need(at + 1)) {
                return false;
            }
            uint32_t comparison = 8;
            for (uint32_t c = 0; c < 8; ++c) {
                if (words[at] == kComparisons[c]) {
                    comparison = c;
                }
            }
            if (comparison == 8) {
                return e.Fail("unknown comparison '" + words[at] + "'");
            }
            if (!e.ReadValue(at + 1, &b, &at) || !e.Fits(a.value, 16, true, "operand") ||
                !e.Fits(b.value, 16, true, "operand")) {
                return false;
            }
            word1 |= (a.kind << 14) | (b.kind << 12) | (comparison << 6);
            word2 = Encoder::Place(a.value, 16, 16) | Encoder::Place(b.value, 0, 16);
        }
        if (!e.Done(at)) {
            return false;
        }
    } else if (!e.Done(1)) {
        return false;
    }
    action->words[1] = word1;
    action->words[2] = word2;
    return true;
}

}  // namespace

bool EncodeAction(const std::vector<std::string>& words, ActionSource* action,
                  std::string* reason) {
    Encoder e(words, reason);
    const std::string& name = words[0];
    for (uint32_t kind = 0; kind < 5; ++kind) {
        if (name == kFlowNames[kind]) {
            return EncodeFlow(e, kind, action);
        }
    }
    Value v;
    size_t at = 0;
    if (name == "nop") {
        action->words[1] = Word1(kNop, 0, 0);
        return e.Done(1);
    }
    if (name == "wait") {
        if (!e.ReadValue(1, &v, &at) || !e.Fits(v.value, 16, true, "wait") || !e.Done(at)) {
            return false;
        }
        action->words[1] = Word1(kWait, 0, v.kind);
        action->words[2] = Encoder::Place(v.value, 16, 16);
        return true;
    }
    if (name == "waitbeat") {
        int64_t step = 0;
        int64_t exponent = 0;
        int64_t first = 0;
        if (!e.Need(4) || !e.Integer(words[1], &step) || !e.Integer(words[2], &exponent) ||
            !e.Integer(words[3], &first) || !e.Fits(step, 4, false, "step") ||
            !e.Fits(exponent, 4, false, "division exponent") || !e.Fits(first, 4, false, "first") ||
            !e.Done(4)) {
            return false;
        }
        action->words[1] = Word1(kWaitBeat, 0, 0);
        action->words[2] = Encoder::Place(step, 12, 4) | Encoder::Place(exponent, 8, 4) |
                           Encoder::Place(first, 4, 4);
        return true;
    }
    if (name == "goto") {
        if (!e.Need(2)) {
            return false;
        }
        uint32_t word2 = 0;
        size_t next = 2;
        if (words[1] == "group") {
            int64_t group = 0;
            int64_t number = 1;
            if (!e.Need(3) || !e.Integer(words[2], &group) || !e.Fits(group, 7, true, "group")) {
                return false;
            }
            next = 3;
            if (e.Has(3) && words[3] != "stop") {
                if (!e.Integer(words[3], &number) || !e.Fits(number, 16, true, "number")) {
                    return false;
                }
                next = 4;
            }
            if (group < 0) {
                return e.Fail("cannot be encoded: a group is 0 or more");
            }
            word2 = Encoder::Place(number, 16, 16) | Encoder::Place(group, 8, 8);
        } else if (words[1] == "none" || words[1] == "-1") {
            word2 = Encoder::Place(-1, 16, 16) | Encoder::Place(-1, 8, 8);
        } else {
            action->node = words[1];
            word2 = Encoder::Place(-1, 8, 8);
        }
        if (e.Has(next) && words[next] == "stop") {
            word2 |= 1u << 7;
            ++next;
        }
        if (!e.Done(next)) {
            return false;
        }
        action->words[1] = Word1(kGoTo, 0, 0);
        action->words[2] = word2;
        return true;
    }
    if (name == "fade") {
        if (!e.Need(5)) {
            return false;
        }
        const std::string& what = words[1];
        int64_t target = 0;
        int64_t curve = 0;
        if (!e.Integer(words[2], &target) || !e.ReadValue(3, &v, &at) || !e.Need(at + 1) ||
            !e.Curve(words[at], &curve) || !e.Done(at + 1)) {
            return false;
        }
        if (what == "volume" || what == "dry" || what == "send") {
            if (!e.Fits(target, 8, false, "target") || !e.Fits(v.value, 16, false, "duration") ||
                !e.Fits(curve, 7, true, "curve")) {
                return false;
            }
            const uint32_t operation =
                what == "volume" ? kVolumeFade : (what == "dry" ? kDryFade : kSendFade);
            action->words[1] = Word1(operation, 0, v.kind);
            action->words[2] = Encoder::Place(target, 24, 8) | Encoder::Place(curve, 17, 7) |
                               Encoder::Place(v.value, 0, 16);
            return true;
        }
        if (what == "pitch" || what == "stretch") {
            if (!e.Fits(target, 14, false, "target") || !e.Fits(v.value, 14, false, "duration") ||
                !e.Fits(curve, 3, true, "curve")) {
                return false;
            }
            action->words[1] = Word1(what == "pitch" ? kPitchFade : kStretchFade, 0, v.kind);
            action->words[2] = Encoder::Place(target, 18, 14) | Encoder::Place(curve, 15, 3) |
                               Encoder::Place(v.value, 0, 14);
            return true;
        }
        return e.Fail("unknown fade '" + what + "'");
    }
    if (name == "set" || name == "calc") {
        Value target;
        if (!e.ReadValue(1, &target, &at)) {
            return false;
        }
        if (target.kind == 0) {
            return e.Fail("cannot be encoded: '" + name + "' writes a 'val N' or 'var N'");
        }
        if (!e.Fits(target.value, 8, false, "index")) {
            return false;
        }
        uint32_t calcOperator = 0;
        if (name == "calc") {
            if (!e.Need(at + 1)) {
                return false;
            }
            calcOperator = 6;
            for (uint32_t o = 0; o < 6; ++o) {
                if (words[at] == kCalcOperators[o]) {
                    calcOperator = o;
                }
            }
            if (calcOperator == 6) {
                return e.Fail("unknown operator '" + words[at] + "'");
            }
            ++at;
        }
        if (!e.ReadValue(at, &v, &at) || !e.Fits(v.value, 16, true, "value") || !e.Done(at)) {
            return false;
        }
        if (name == "set") {
            action->words[1] = Word1(kSet, target.kind, v.kind);
            action->words[2] = Encoder::Place(v.value, 16, 16) | Encoder::Place(target.value, 8, 8);
        } else {
            action->words[1] = Word1(kCalc, target.kind, v.kind);
            action->words[2] = Encoder::Place(target.value, 24, 8) |
                               Encoder::Place(calcOperator, 16, 8) | Encoder::Place(v.value, 0, 16);
        }
        return true;
    }
    if (name == "queue") {
        if (!e.ReadValue(1, &v, &at) || !e.Fits(v.value, 24, false, "event id") || !e.Done(at)) {
            return false;
        }
        action->words[1] = Word1(kQueue, v.kind, 0);
        action->words[2] = Encoder::Place(v.value, 8, 24);
        return true;
    }
    if (name == "callback") {
        Value a;
        if (!e.ReadValue(1, &v, &at) || !e.ReadValue(at, &a, &at) ||
            !e.Fits(v.value, 16, false, "callback value") ||
            !e.Fits(a.value, 16, true, "callback value") || !e.Done(at)) {
            return false;
        }
        action->words[1] = Word1(kCallback, a.kind, v.kind);
        action->words[2] = Encoder::Place(a.value, 16, 16) | Encoder::Place(v.value, 0, 16);
        return true;
    }
    if (name == "pause" || name == "resume") {
        if (!e.ReadValue(1, &v, &at) || !e.Fits(v.value, 16, false, "delay") || !e.Done(at)) {
            return false;
        }
        action->words[1] = Word1(kPause, 0, v.kind);
        action->words[2] = Encoder::Place(v.value, 16, 16) | (name == "pause" ? 1u << 15 : 0);
        return true;
    }
    if (name == "bank") {
        if (!e.Need(3) || (words[1] != "load" && words[1] != "unload")) {
            return e.Fail("'bank load N' or 'bank unload N'");
        }
        if (!e.ReadValue(2, &v, &at) || !e.Fits(v.value, 8, false, "bank") || !e.Done(at)) {
            return false;
        }
        action->words[1] = Word1(kBank, 0, v.kind);
        action->words[2] = Encoder::Place(v.value, 24, 8) | (words[1] == "unload" ? 1u << 16 : 0);
        return true;
    }
    if (name == "raw") {
        int64_t word1 = 0;
        int64_t word2 = 0;
        if (!e.Need(3) || !e.Integer(words[1], &word1) || !e.Integer(words[2], &word2) ||
            !e.Fits(word1, 32, false, "word") || !e.Fits(word2, 32, false, "word") || !e.Done(3)) {
            return false;
        }
        action->words[1] = static_cast<uint32_t>(word1) & ~(1u << 16);
        action->words[2] = static_cast<uint32_t>(word2);
        return true;
    }
    return e.Fail("unknown action '" + name + "'");
}

namespace {

int32_t Signed(uint32_t word, int low, int bits) {
    return Mndr::Map::SignedBits(word, low, bits);
}
uint32_t Unsigned(uint32_t word, int low, int bits) {
    return Mndr::Map::Bits(word, low, bits);
}

std::string ValueText(uint32_t kind, int64_t value) {
    if (kind == 1) {
        return "val " + std::to_string(value);
    }
    if (kind == 2) {
        return "var " + std::to_string(value);
    }
    return std::to_string(value);
}

std::string CurveText(int32_t curve) {
    switch (curve) {
        case 1:
            return "linear";
        case 2:
            return "quadratic";
        case 3:
            return "hyperbolic";
        default:
            return std::to_string(curve);
    }
}

}  // namespace

std::string DecodeAction(uint32_t word1, uint32_t word2) {
    const uint32_t operation = Unsigned(word1, 17, 7);
    const uint32_t kindA = Unsigned(word1, 14, 2);
    const uint32_t kindB = Unsigned(word1, 12, 2);
    const int32_t a16 = Signed(word2, 16, 16);
    const int32_t b16 = Signed(word2, 0, 16);
    const uint32_t u16 = Unsigned(word2, 0, 16);
    char raw[64];
    std::snprintf(raw, sizeof(raw), "raw 0x%08X 0x%08X", word1 & ~(1u << 16), word2);
    // Only the literal kinds the compiler writes (0, 1, 2) have a source form.
    if (kindA == 3 || kindB == 3) {
        return raw;
    }
    switch (operation) {
        case kNop:
            return word2 == 0 && (word1 & ~(1u << 16) & 0x3FF8u) == 0 ? "nop" : raw;
        case kFlow: {
            const uint32_t flow = Unsigned(word1, 9, 3);
            if (flow >= 5) {
                return raw;
            }
            std::string text = kFlowNames[flow];
            if (flow <= 2) {
                const uint32_t comparison = Unsigned(word1, 6, 3);
                if (comparison == 0 && word2 == 0 && kindA == 0 && kindB == 0) {
                    return text + " always";
                }
                text += " " + ValueText(kindA, a16) + " " + kComparisons[comparison] + " " +
                        ValueText(kindB, b16);
            }
            return text;
        }
        case kWait:
            return "wait " + ValueText(kindB, a16);
        case kWaitBeat:
            return "waitbeat " + std::to_string(Unsigned(word2, 12, 4)) + " " +
                   std::to_string(Unsigned(word2, 8, 4)) + " " +
                   std::to_string(Unsigned(word2, 4, 4));
        case kGoTo: {
            const int32_t group = Signed(word2, 8, 8);
            const std::string stop = (word2 & (1u << 7)) != 0 ? " stop" : "";
            if (group < 0) {
                return (a16 < 0 ? std::string("goto none") : "goto n" + std::to_string(a16)) + stop;
            }
            return "goto group " + std::to_string(group) + " " + std::to_string(a16) + stop;
        }
        case kVolumeFade:
        case kDryFade:
        case kSendFade: {
            const char* what =
                operation == kVolumeFade ? "volume" : (operation == kDryFade ? "dry" : "send");
            return std::string("fade ") + what + " " + std::to_string(Unsigned(word2, 24, 8)) +
                   " " + ValueText(kindB, u16) + " " + CurveText(Signed(word2, 17, 7));
        }
        case kPitchFade:
        case kStretchFade:
            return std::string("fade ") + (operation == kPitchFade ? "pitch " : "stretch ") +
                   std::to_string(Unsigned(word2, 18, 14)) + " " +
                   ValueText(kindB, Unsigned(word2, 0, 14)) + " " + CurveText(Signed(word2, 15, 3));
        case kSet:
            return "set " + ValueText(kindA == 0 ? 1 : kindA, Unsigned(word2, 8, 8)) + " " +
                   ValueText(kindB, a16);
        case kQueue:
            return "queue " + ValueText(kindA, Unsigned(word2, 8, 24));
        case kCallback:
            return "callback " + ValueText(kindB, u16) + " " + ValueText(kindA, a16);
        case kCalc: {
            const uint32_t op = Unsigned(word2, 16, 8);
            if (op > 5 || kindA == 0) {
                return raw;
            }
            return "calc " + ValueText(kindA, Unsigned(word2, 24, 8)) + " " + kCalcOperators[op] +
                   " " + ValueText(kindB, b16);
        }
        case kPause:
            return std::string((word2 & (1u << 15)) != 0 ? "pause " : "resume ") +
                   ValueText(kindB, Unsigned(word2, 16, 16));
        case kBank:
            return std::string(Unsigned(word2, 16, 8) == 0 ? "bank load " : "bank unload ") +
                   ValueText(kindB, Unsigned(word2, 24, 8));
        default:
            return raw;
    }
}

}  // namespace musicmap
