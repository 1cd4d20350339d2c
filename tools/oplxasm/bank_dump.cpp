// The bank as text, for "encore-tool oplx dump".

#include <cstdio>
#include <string>

#include "audio/engine/SndPlayer1.h"
#include "audio/legacy/oplx_bank_check.h"
#include "audio/legacy/oplx_bank_format.h"
#include "core/files/ByteOrder.h"
#include "oplx_source.h"

namespace oplxasm {
namespace {

using namespace oplx;

std::string Format(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

uint32_t Word(const std::vector<uint8_t>& image, uint64_t at) {
    return at + 4 <= image.size() ? JX::Endian::big_get(image.data() + at, 4) : 0u;
}

std::string Hex(const std::vector<uint8_t>& image, uint32_t at, uint32_t bytes) {
    std::string out;
    for (uint32_t i = 0; i < bytes && at + i < image.size(); ++i) {
        out += Format("%s%02x", i % 4 == 0 && i > 0 ? " " : "", image[at + i]);
    }
    return out;
}

std::string Interface(const std::vector<uint8_t>& image, const BankPlan& plan, uint32_t handle) {
    for (const PlanBinding& binding : plan.bindings) {
        if (binding.handleOffset == handle) {
            const auto* record = image.data() + binding.idRecord;
            const char* kind = binding.kind == kBindGlobalVariable ? "variable"
                               : binding.kind == kBindClass        ? "class"
                                                                   : "function";
            return Format("%s %s (system %d, code %d)", kind,
                          reinterpret_cast<const char*>(record + 4),
                          static_cast<int16_t>(JX::Endian::big_get(record, 2)),
                          static_cast<int16_t>(JX::Endian::big_get(record + 2, 2)));
        }
    }
    return "unbound";
}

}  // namespace

std::string DumpBank(const std::vector<uint8_t>& image) {
    BankPlan plan;
    CheckFailure failure;
    if (!CheckBank(image.data(), static_cast<uint32_t>(image.size()), plan, failure)) {
        return Format("refused: %s, at byte %u\n", failure.what.c_str(), failure.offset);
    }
    std::string out;
    out += Format("bank: %u bytes, resident part %u, sample block %u bytes at %u, %zu classes\n",
                  plan.bankSize, plan.residentSize, plan.sampleBlockSize, plan.sampleBlock,
                  plan.classes.size());
    for (size_t c = 0; c < plan.classes.size(); ++c) {
        const PlanClass& klass = plan.classes[c];
        out += Format("class %zu: %s, max %d, instance %u bytes, destroy block at %u\n", c,
                      Interface(image, plan, klass.record + kRecordClassHandle).c_str(),
                      klass.maxInstances, klass.instanceSize, klass.destroyOffset);
        for (uint32_t offset : klass.players) {
            out += Format("  player state at %u\n", offset);
        }
        for (uint32_t offset : klass.controls) {
            out += Format("  control state at %u\n", offset);
        }
        for (const PlanInstruction& entry : klass.program) {
            const Instruction& instruction = entry.instruction;
            out += Format("  %4u %s", instruction.stateOffset, OperationName(instruction.opcode));
            if (entry.handleOffset >= 0) {
                out +=
                    " [" + Interface(image, plan, static_cast<uint32_t>(entry.handleOffset)) + "]";
            }
            for (const PlanSubscription& subscription : klass.subscriptions) {
                if (subscription.stateOffset == instruction.stateOffset &&
                    subscription.handleOffset >= 0) {
                    out +=
                        " [" +
                        Interface(image, plan, static_cast<uint32_t>(subscription.handleOffset)) +
                        "]";
                }
            }
            for (uint32_t i = 0; i < instruction.copyCount; ++i) {
                const uint32_t copy = instruction.copiesOffset + kCopyBytes * i;
                const auto source = static_cast<int32_t>(Word(image, copy));
                const auto destination = static_cast<int32_t>(Word(image, copy + 4));
                if (source == kCopyResult) {
                    out += Format(" result->%d",
                                  static_cast<int32_t>(instruction.stateOffset) + destination);
                } else {
                    out += Format(" %d->%d", static_cast<int32_t>(instruction.stateOffset) + source,
                                  static_cast<int32_t>(instruction.stateOffset) + destination);
                }
            }
            out += "\n";
        }
        out += "  template: " + Hex(image, klass.templateOffset, klass.instanceSize) + "\n";
    }
    for (uint32_t i = 0; i < plan.sampleCount; ++i) {
        const uint32_t offset =
            Word(image, uint64_t{plan.sampleBlock} + kSampleBlockHeaderBytes + 4u * i);
        qz::audio::core::SndPlayer1::FileInfo info;
        qz::audio::core::SndPlayer1::GetFileInfo(image.data() + plan.sampleBlock + offset,
                                                 plan.sampleBlockSize - offset, &info);
        out += Format("sample %u at %u: codec %u, %u channels, %u Hz, %u samples\n", i,
                      plan.sampleBlock + offset, info.mCodec, info.mChannels, info.mSampleRate,
                      info.mSampleCount);
    }
    return out;
}

}  // namespace oplxasm
