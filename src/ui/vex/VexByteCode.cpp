#include "ui/vex/VexByteCode.h"

#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/files/ByteOrder.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexOpcodes.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

void (*gVexWalkFlushProbe)(int item) = nullptr;

namespace {

// Item lists flush the release list every this many items: the pooled
// factories queue each new value, and the walk keeps the queue short.
constexpr int kItemsPerFlush = 16;

std::map<const unsigned char*, VexResolvedStream*>& Registry() {
    static std::map<const unsigned char*, VexResolvedStream*> registry;
    return registry;
}

// The last answer of VexFindResolvedStream: every function call asks again
// for the same body start. Any change to the registry drops it.
struct LastFound {
    const unsigned char* p = nullptr;
    const VexResolvedStream* stream = nullptr;
};
LastFound gLastFound;

void ForgetLastFound() {
    gLastFound = LastFound{};
}

VexItemKind ItemKindOf(VexValue* value) {
    if (value->isRegister()) {
        return VexItemKind::Register;
    }
    if (value->isLookup()) {
        return VexItemKind::Lookup;
    }
    switch (value->getVtblIndex()) {
        case kVexKindInteger:
        case kVexKindFloat:
        case kVexKindBoolean:
        case kVexKindString:
            return VexItemKind::Plain;
        case kVexKindNone:
            return VexItemKind::Uncounted;
        default:
            return VexItemKind::Other;
    }
}

// The value of a literal push, held by the instruction.
void MakeLiteral(VexInstruction& in) {
    switch (in.op) {
        case vex_op::PushByte:
        case vex_op::PushWord:
        case vex_op::PushDWord:
            in.literal = VexInteger::Create(in.arg);
            break;
        case vex_op::PushFloat: {
            float value = 0.0f;
            const uint32_t bits = uint32_t(in.arg);
            std::memcpy(&value, &bits, sizeof(value));
            in.literal = VexFloat::Create(value);
            break;
        }
        default:
            return;
    }
    // A full pool leaves the push to make its value when it runs.
    if (in.literal != nullptr) {
        in.literal->AddRef();
    }
}

void FlushReleaseList(int item) {
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
    if (gVexWalkFlushProbe != nullptr) {
        gVexWalkFlushProbe(item);
    }
}

bool InRange(uint32_t offset, uint32_t length, uint32_t size) {
    return offset <= size && length <= size - offset;
}

uint32_t Word(const unsigned char* p) {
    return JX::Endian::big_get(p, 4);
}

}  // namespace

int32_t VexResolvedStream::InstructionAt(const unsigned char* p) const {
    if (p < mBegin || p >= mBegin + mLength) {
        return -1;
    }
    return mInstructionAt[size_t(p - mBegin)];
}

bool VexResolvedStream::CallsMethodBefore(int32_t first, uint64_t endOffset) const {
    if (first < 0 || size_t(first) >= mNextMethodCall.size()) {
        return false;
    }
    const int32_t call = mNextMethodCall[size_t(first)];
    return size_t(call) < mInstructions.size() && mInstructions[size_t(call)].offset < endOffset;
}

class VexByteCodeDecoder {
public:
    VexByteCodeDecoder(VexImageView image, uint32_t start, VexImageView constants,
                       std::string* error)
        : mImage(image), mStart(start), mConstants(constants), mError(error) {}

    VexResolvedStream* Run(int* itemCounter);

private:
    struct Pending {
        size_t instruction;
        uint32_t target;  // byte offset from the image start
    };

    bool Fail(const char* what, uint32_t at) {
        if (mError != nullptr) {
            *mError = std::string(what) + " at byte " + std::to_string(at);
        }
        return false;
    }
    bool Scan();
    bool DecodeOperand(VexInstruction& in, VexOperand operand, uint32_t at, uint32_t& next);
    bool Text(uint32_t offset, uint32_t at, const JXStringC*& out);
    bool CheckTargets();
    bool ItemList(uint32_t at, VexInstruction& in);
    bool Target(size_t instruction, int64_t target, uint32_t at);
    void ConvertItems(int* itemCounter);

    VexImageView mImage;
    uint32_t mStart;
    VexImageView mConstants;
    std::string* mError;
    std::unique_ptr<VexResolvedStream> mStream = std::make_unique<VexResolvedStream>();
    std::vector<Pending> mTargets;
    // Raw item indices per item list, converted once the check passed.
    std::deque<std::vector<uint32_t>> mRawItems;
    // The stream's texts by their bytes: equal texts share one record, so
    // a member stored under one name operand and looked up under another
    // of the same spelling compares one pointer.
    std::unordered_map<std::string_view, const JXStringC*> mTextIndex;
    uint32_t mItemTable = 0;
    uint32_t mItemCount = 0;
};

bool VexByteCodeDecoder::Text(uint32_t offset, uint32_t at, const JXStringC*& out) {
    if (offset == 0) {
        mStream->mTexts.emplace_back("");
        out = &mStream->mTexts.back();
        return true;
    }
    if (offset >= mImage.size) {
        return Fail("string outside the image", at);
    }
    const void* end = std::memchr(mImage.data + offset, 0, mImage.size - offset);
    if (end == nullptr) {
        return Fail("unterminated string", at);
    }
    const char* text = reinterpret_cast<const char*>(mImage.data + offset);
    const std::string_view bytes(text, size_t(static_cast<const char*>(end) - text));
    const auto known = mTextIndex.find(bytes);
    if (known != mTextIndex.end()) {
        mStream->mTexts.emplace_back(*known->second);
    } else {
        mStream->mTexts.emplace_back(text);
        mTextIndex.emplace(bytes, &mStream->mTexts.back());
    }
    out = &mStream->mTexts.back();
    return true;
}

bool VexByteCodeDecoder::Target(size_t instruction, int64_t target, uint32_t at) {
    if (target < int64_t(mStart) || target > int64_t(mImage.size)) {
        return Fail("jump outside the stream", at);
    }
    mTargets.push_back({instruction, uint32_t(target)});
    return true;
}

bool VexByteCodeDecoder::ItemList(uint32_t at, VexInstruction& in) {
    const int32_t count = int32_t(Word(mImage.data + at));
    const uint32_t array = Word(mImage.data + at + 4);
    if (count < 0) {
        return Fail("negative item count", at);
    }
    if (count > 0 && !InRange(array, uint32_t(count) * 4u, mImage.size)) {
        return Fail("item array outside the image", at);
    }
    if (uint64_t(count) * 4u > mImage.size) {
        return Fail("item array outside the image", at);
    }
    std::vector<uint32_t>& raw = mRawItems.emplace_back();
    raw.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t index = Word(mImage.data + array + uint32_t(i) * 4u);
        if (index >= mItemCount) {
            return Fail("item index past the item table", at);
        }
        raw.push_back(index);
    }
    mStream->mItemLists.push_back({count, nullptr});
    in.items = &mStream->mItemLists.back();
    return true;
}

bool VexByteCodeDecoder::DecodeOperand(VexInstruction& in, VexOperand operand, uint32_t at,
                                       uint32_t& next) {
    const unsigned char* p = mImage.data + at;
    const size_t self = mStream->mInstructions.size();
    switch (operand) {
        case VexOperand::None:
            return true;
        case VexOperand::Word:
            in.arg = int32_t(Word(p));
            return true;
        case VexOperand::Branch:
            return Target(self, int64_t(next) + int32_t(Word(p)), at);
        case VexOperand::String:
            return Text(Word(p), at, in.text);
        case VexOperand::TwoStrings:
            return Text(Word(p), at, in.text) && Text(Word(p + 4), at, in.text2);
        case VexOperand::ItemList:
            return ItemList(at, in);
        case VexOperand::WithSize:
            return Target(self, int64_t(next) + int64_t(Word(p)), at);
        case VexOperand::Byte:
            in.arg = p[0];
            return true;
        case VexOperand::Short:
            in.arg = int32_t(JX::Endian::big_get(p, 2));
            return true;
        case VexOperand::SignedByte:
            in.arg = int8_t(p[0]);
            return true;
        case VexOperand::SignedShort:
            in.arg = int16_t(JX::Endian::big_get(p, 2));
            return true;
        case VexOperand::Float4:
        case VexOperand::Int4:
            in.arg = int32_t(Word(p));
            return true;
        case VexOperand::DefineFunc: {
            VexAction_DefineFunction& f = mStream->mFunctions.emplace_back();
            const JXStringC* name = nullptr;
            if (!Text(Word(p), at, name)) {
                return false;
            }
            f.name = *name;
            f.numParams = int32_t(Word(p + 4));
            const uint32_t names = Word(p + 8);
            f.bodySize = int32_t(Word(p + 12));
            if (f.numParams < 0 || f.bodySize < 0 ||
                (f.numParams > 0 && !InRange(names, uint32_t(f.numParams) * 4u, mImage.size)) ||
                uint64_t(f.numParams) * 4u > mImage.size) {
                return Fail("bad function record", at);
            }
            std::vector<JXStringC>& list = mStream->mParamNames.emplace_back();
            for (int32_t i = 0; i < f.numParams; ++i) {
                const JXStringC* param = nullptr;
                if (!Text(Word(mImage.data + names + uint32_t(i) * 4u), at, param)) {
                    return false;
                }
                list.push_back(*param);
            }
            f.paramNames = list.data();
            f.body = mImage.data + next;
            in.function = &f;
            return Target(self, int64_t(next) + f.bodySize, at);
        }
        case VexOperand::DefineFunc2: {
            VexAction_DefineFunction2& f = mStream->mFunctions2.emplace_back();
            const JXStringC* name = nullptr;
            if (!Text(Word(p), at, name)) {
                return false;
            }
            f.name = *name;
            f.numParams = int32_t(Word(p + 4));
            f.registerCount = p[8];
            f.flags = uint16_t(JX::Endian::big_get(p + 10, 2));
            const uint32_t params = Word(p + 12);
            f.bodySize = int32_t(Word(p + 16));
            if (f.numParams < 0 || f.bodySize < 0 ||
                uint64_t(f.numParams) * kVexDefineFunction2ParamSize > mImage.size ||
                (f.numParams > 0 &&
                 !InRange(params, uint32_t(f.numParams) * kVexDefineFunction2ParamSize,
                          mImage.size))) {
                return Fail("bad function record", at);
            }
            std::vector<VexFunctionParameter>& list = mStream->mParams.emplace_back();
            for (int32_t i = 0; i < f.numParams; ++i) {
                const unsigned char* entry =
                    mImage.data + params + uint32_t(i) * kVexDefineFunction2ParamSize;
                const JXStringC* param = nullptr;
                if (!Text(Word(entry + 4), at, param)) {
                    return false;
                }
                VexFunctionParameter parameter;
                // Register numbers above 255 name no register of the block.
                const uint32_t reg = Word(entry);
                parameter.registerNumber = reg <= 255 ? uint8_t(reg) : 0;
                parameter.name = *param;
                list.push_back(parameter);
            }
            f.params = list.data();
            f.body = mImage.data + next;
            in.function2 = &f;
            return Target(self, int64_t(next) + f.bodySize, at);
        }
        case VexOperand::TryRecord: {
            VexTryBlock& t = mStream->mTryBlocks.emplace_back();
            t.trySize = int32_t(Word(p));
            t.catchSize = int32_t(Word(p + 4));
            t.finallySize = int32_t(Word(p + 8));
            t.flags = p[12];
            t.catchRegister = p[15];
            if (t.trySize < 0 || t.catchSize < 0 || t.finallySize < 0) {
                return Fail("bad try record", at);
            }
            if ((t.flags & kVexTryCatchInRegister) == 0) {
                const JXStringC* name = nullptr;
                if (!Text(Word(p + 16), at, name)) {
                    return false;
                }
                t.catchName = *name;
            }
            in.tryBlock = &t;
            const int64_t tryEnd = int64_t(next) + t.trySize;
            const int64_t catchEnd = tryEnd + t.catchSize;
            const int64_t finallyEnd = catchEnd + t.finallySize;
            // Block starts are checked as targets too, so each names an
            // instruction; the last target is where the cursor goes next.
            return Target(self, tryEnd, at) && Target(self, catchEnd, at) &&
                   Target(self, finallyEnd, at);
        }
        case VexOperand::Empty:
            break;
    }
    return Fail("empty opcode slot", at);
}

bool VexByteCodeDecoder::Scan() {
    uint32_t at = mStart;
    for (;;) {
        if (at >= mImage.size) {
            return Fail("stream runs off the image", at);
        }
        const uint8_t op = mImage.data[at];
        const VexOpcodeInfo info = VexOpcode(op);
        if (info.operand == VexOperand::Empty) {
            return Fail("unknown opcode", at);
        }
        VexInstruction in;
        in.op = op;
        in.fastCase = VexFastCaseOf(op);
        in.offset = at - mStart;
        uint32_t operand = at + 1;
        if (VexOperandIsAligned(info.operand)) {
            // The boundary counts from the image start.
            operand = (operand + 3u) & ~3u;
        }
        const uint32_t size = VexOperandSize(info.operand);
        if (!InRange(operand, size, mImage.size)) {
            return Fail("operand outside the image", at);
        }
        uint32_t next = operand + size;
        if (!DecodeOperand(in, info.operand, operand, next)) {
            return false;
        }
        mStream->mInstructions.push_back(in);
        if (op == 0x00) {
            mStream->mLength = next - mStart;
            return true;
        }
        at = next;
    }
}

bool VexByteCodeDecoder::CheckTargets() {
    VexResolvedStream& s = *mStream;
    s.mInstructionAt.assign(s.mLength, -1);
    for (size_t i = 0; i < s.mInstructions.size(); ++i) {
        s.mInstructionAt[s.mInstructions[i].offset] = int32_t(i);
    }
    for (const Pending& pending : mTargets) {
        const uint32_t relative = pending.target - mStart;
        const int32_t index =
            pending.target >= mStart && relative < s.mLength ? s.mInstructionAt[relative] : -1;
        if (index < 0) {
            return Fail("jump or block end between instructions", mStart + relative);
        }
        VexInstruction& in = s.mInstructions[pending.instruction];
        if (in.tryBlock != nullptr) {
            // Three targets in order: try end, catch end, finally end.
            VexTryBlock& t = s.mTryBlocks[size_t(&*in.tryBlock - &s.mTryBlocks.front())];
            if (in.arg == 0) {
                t.tryStart = int32_t(pending.instruction) + 1;
                t.catchStart = index;
                in.arg = -1;
            } else if (in.arg == -1) {
                t.finallyStart = index;
                in.arg = -2;
            } else {
                in.arg = index;
            }
        } else {
            in.arg = index;
        }
    }
    const int32_t count = int32_t(s.mInstructions.size());
    s.mNextMethodCall.assign(size_t(count) + 1, count);
    for (int32_t i = count - 1; i >= 0; --i) {
        switch (s.mInstructions[size_t(i)].op) {
            case vex_op::CallMethod:
            case vex_op::CallMethodPop:
            case vex_op::CallMethodSetVar:
            case vex_op::DictCallMethodPop:
            case vex_op::DictCallMethodSetVar:
                s.mNextMethodCall[size_t(i)] = i;
                break;
            default:
                s.mNextMethodCall[size_t(i)] = s.mNextMethodCall[size_t(i) + 1];
                break;
        }
    }
    return true;
}

void VexByteCodeDecoder::ConvertItems(int* itemCounter) {
    VexResolvedStream& s = *mStream;
    const unsigned char* table = mConstants.data + mItemTable;
    size_t list = 0;
    FlushReleaseList(-1);
    for (VexInstruction& in : s.mInstructions) {
        if (in.items != nullptr) {
            const std::vector<uint32_t>& raw = mRawItems[list];
            std::vector<VexValue*>& values = s.mItemValues.emplace_back(raw.size(), nullptr);
            std::vector<VexItemKind>& kinds =
                s.mItemKinds.emplace_back(raw.size(), VexItemKind::Other);
            for (size_t i = 0; i < raw.size(); ++i) {
                if (i % kItemsPerFlush == 0) {
                    FlushReleaseList(int(i));
                }
                if (itemCounter != nullptr) {
                    ++*itemCounter;
                }
                const unsigned char* item = table + raw[i] * 8u;
                const uint32_t type = Word(item);
                const uint32_t value = Word(item + 4);
                VexValue* made = nullptr;
                switch (type) {
                    case kVexItemString: {
                        const char* text = "";
                        if (value < mConstants.size &&
                            std::memchr(mConstants.data + value, 0, mConstants.size - value)) {
                            text = reinterpret_cast<const char*>(mConstants.data + value);
                        }
                        made = StringPool::GetFromPool(text);
                        break;
                    }
                    case kVexItemRegister:
                        made = new VexRegister(int(value));
                        break;
                    case kVexItemBoolean:
                        made = VexBoolean::Create(int32_t(value) > 0);
                        break;
                    case kVexItemFloat: {
                        float f = 0.0f;
                        std::memcpy(&f, &value, sizeof(f));
                        made = VexFloat::Create(f);
                        break;
                    }
                    case kVexItemInteger:
                        made = VexInteger::Create(int32_t(value));
                        break;
                    case kVexItemLookup:
                        made = new VexLookup(int(value));
                        break;
                    default:
                        break;
                }
                if (made == nullptr) {
                    made = gpUndefinedValue;
                }
                if (!made->isString()) {
                    made->AddRef();
                }
                values[i] = made;
                kinds[i] = ItemKindOf(made);
            }
            VexItemList& itemList = s.mItemLists[list];
            itemList.values = values.data();
            itemList.kinds = kinds.data();
            ++list;
        }
        MakeLiteral(in);
        FlushReleaseList(-1);
    }
}

VexResolvedStream* VexByteCodeDecoder::Run(int* itemCounter) {
    if (mImage.data == nullptr || mStart >= mImage.size) {
        Fail("stream outside the image", mStart);
        return nullptr;
    }
    // The item table: constant-image word 28 gives its offset; the items
    // run to the end of the constant image.
    if (mConstants.data != nullptr && mConstants.size >= 32) {
        mItemTable = Word(mConstants.data + 28);
        if (mItemTable <= mConstants.size) {
            mItemCount = (mConstants.size - mItemTable) / 8u;
        }
    }
    if (!Scan() || !CheckTargets()) {
        return nullptr;
    }
    mStream->mBegin = mImage.data + mStart;
    ConvertItems(itemCounter);
    VexResolvedStream* stream = mStream.release();
    Registry()[stream->mBegin] = stream;
    ForgetLastFound();
    return stream;
}

VexResolvedStream* VexResolveStream(VexImageView image, uint32_t streamOffset,
                                    VexImageView constants, int* itemCounter, std::string* error) {
    VexByteCodeDecoder decoder(image, streamOffset, constants, error);
    return decoder.Run(itemCounter);
}

void VexUnresolveStream(VexResolvedStream* stream, int* itemCounter) {
    if (stream == nullptr) {
        return;
    }
    Registry().erase(stream->Begin());
    ForgetLastFound();
    FlushReleaseList(-1);
    for (const VexInstruction& in : stream->Instructions()) {
        if (in.items != nullptr) {
            for (int32_t i = 0; i < in.items->count; ++i) {
                if (i % kItemsPerFlush == 0) {
                    FlushReleaseList(int(i));
                }
                VexValue* value = in.items->values[i];
                if (value->isString()) {
                    StringPool::RemoveFromPool(static_cast<VexString*>(value));
                } else {
                    value->Release();
                }
                if (itemCounter != nullptr) {
                    ++*itemCounter;
                }
            }
        }
        if (in.literal != nullptr) {
            in.literal->Release();
        }
        FlushReleaseList(-1);
    }
    delete stream;
}

const VexResolvedStream* VexFindResolvedStream(const unsigned char* p) {
    if (p != nullptr && p == gLastFound.p) {
        return gLastFound.stream;
    }
    auto& registry = Registry();
    auto it = registry.upper_bound(p);
    const VexResolvedStream* found = nullptr;
    if (it != registry.begin()) {
        --it;
        const VexResolvedStream* stream = it->second;
        found = p < stream->EndOfStream() ? stream : nullptr;
    }
    gLastFound = LastFound{p, found};
    return found;
}
