#include "bank_writer.h"

#include <algorithm>
#include <bit>
#include <map>
#include <tuple>

#include "audio/legacy/oplx_bank_format.h"

namespace oplxasm {

void PutU8(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    if (bytes.size() < at + 1u) {
        bytes.resize(at + 1u);
    }
    bytes[at] = static_cast<uint8_t>(value);
}
void PutU16(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    PutU8(bytes, at, value >> 8);
    PutU8(bytes, at + 1, value);
}
void PutU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    PutU16(bytes, at, value >> 16);
    PutU16(bytes, at + 2, value & 0xFFFFu);
}
void PutF32(std::vector<uint8_t>& bytes, uint32_t at, float value) {
    PutU32(bytes, at, std::bit_cast<uint32_t>(value));
}

void AppendInstruction(std::vector<uint8_t>& program, uint8_t opcode,
                       const std::vector<tCopy>& copies, int32_t step) {
    const auto at = static_cast<uint32_t>(program.size());
    PutU8(program, at, opcode);
    PutU8(program, at + 1, static_cast<uint32_t>(copies.size()));
    PutU16(program, at + 2, 0);
    uint32_t next = at + 4;
    for (const tCopy& copy : copies) {
        PutU32(program, next, static_cast<uint32_t>(copy.source));
        PutU32(program, next + 4, static_cast<uint32_t>(copy.destination));
        next += 8;
    }
    PutU32(program, next, static_cast<uint32_t>(step));
}

void EndProgram(std::vector<uint8_t>& program) {
    program.push_back(oplx::kEndOfProgram);
}

namespace {

uint32_t Align(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes, uint32_t alignment) {
    out.resize(Align(static_cast<uint32_t>(out.size()), alignment));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> WriteBank(const tRawBank& bank) {
    using namespace oplx;
    std::vector<uint8_t> out(kHeaderBytes, 0);
    PutU32(out, kHeaderMagic, kMagicWord);
    PutU16(out, kHeaderVersion, kFormatVersion);
    PutU16(out, kHeaderClassCount, static_cast<uint32_t>(bank.classes.size()));
    PutU32(out, kHeaderFirstClass, kHeaderBytes);

    // Records first; their program and template offsets are filled below.
    std::vector<uint32_t> records;
    for (const tRawClass& klass : bank.classes) {
        const auto record = static_cast<uint32_t>(out.size());
        records.push_back(record);
        out.resize(record + kRecordStateOffsets +
                   4u * (klass.playerOffsets.size() + klass.controlOffsets.size()));
        PutU16(out, record + kRecordMaxInstances, static_cast<uint16_t>(klass.maxInstances));
        PutU16(out, record + kRecordGlobalStates, klass.globalStates);
        PutU16(out, record + kRecordFunctionStates, klass.functionStates);
        PutU8(out, record + kRecordPlayerStates, static_cast<uint32_t>(klass.playerOffsets.size()));
        PutU8(out, record + kRecordDestructorFlag, klass.subscribesDestructor ? 1 : 0);
        PutU8(out, record + kRecordDataFlag, klass.subscribesData ? 1 : 0);
        PutU8(out, record + kRecordControlStates,
              static_cast<uint32_t>(klass.controlOffsets.size()));
        PutU32(out, record + kRecordInstanceSize, static_cast<uint32_t>(klass.instance.size()));
        PutU32(out, record + kRecordDestroyBlock, klass.destroyOffset);
        uint32_t at = record + kRecordStateOffsets;
        for (uint32_t offset : klass.playerOffsets) {
            PutU32(out, at, offset);
            at += 4;
        }
        for (uint32_t offset : klass.controlOffsets) {
            PutU32(out, at, offset);
            at += 4;
        }
    }
    std::vector<uint32_t> programs;
    std::vector<uint32_t> templates;
    for (size_t c = 0; c < bank.classes.size(); ++c) {
        Append(out, bank.classes[c].program, 4);
        programs.push_back(static_cast<uint32_t>(out.size() - bank.classes[c].program.size()));
        Append(out, bank.classes[c].instance, 16);
        templates.push_back(static_cast<uint32_t>(out.size() - bank.classes[c].instance.size()));
        PutU32(out, records[c] + kRecordProgram, programs.back());
        PutU32(out, records[c] + kRecordTemplate, templates.back());
    }
    std::vector<uint32_t> tables;
    for (const auto& table : bank.tables) {
        Append(out, table, 4);
        tables.push_back(static_cast<uint32_t>(out.size() - table.size()));
    }
    std::vector<uint32_t> relocations;
    struct Binding {
        uint32_t handle;
        tInterfaceRef id;
        uint8_t kind;
    };
    std::vector<Binding> bindings;
    for (size_t c = 0; c < bank.classes.size(); ++c) {
        const tRawClass& klass = bank.classes[c];
        if (klass.bindClass) {
            bindings.push_back({records[c] + kRecordClassHandle, klass.classId, kBindClass});
        }
        for (const tTemplateBinding& binding : klass.bindings) {
            bindings.push_back({templates[c] + binding.offset, binding.id, binding.kind});
        }
        for (const tTemplateReference& reference : klass.references) {
            const uint32_t word = templates[c] + reference.offset;
            PutU32(out, word,
                   reference.table < tables.size() ? tables[reference.table] + reference.within
                                                   : reference.within);
            relocations.push_back(word);
        }
    }
    out.resize(Align(static_cast<uint32_t>(out.size()), 8));
    const auto resident = static_cast<uint32_t>(out.size());
    PutU32(out, kHeaderResidentSize, resident);

    if (!bank.samples.empty()) {
        std::vector<uint8_t> block(kSampleBlockHeaderBytes + 4u * bank.samples.size(), 0);
        PutU32(block, 0, static_cast<uint32_t>(bank.samples.size()));
        for (size_t i = 0; i < bank.samples.size(); ++i) {
            Append(block, bank.samples[i], 8);
            PutU32(block, static_cast<uint32_t>(kSampleBlockHeaderBytes + 4u * i),
                   static_cast<uint32_t>(block.size() - bank.samples[i].size()));
        }
        block.resize(Align(static_cast<uint32_t>(block.size()), 8));
        PutU32(out, kHeaderSampleBlock, resident);
        PutU32(out, kHeaderSampleBlockSize, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }

    const auto table = [&](uint32_t field, const std::vector<uint32_t>& words) {
        const auto at = static_cast<uint32_t>(out.size());
        PutU32(out, field, at);
        PutU32(out, at, static_cast<uint32_t>(words.size()));
        for (size_t i = 0; i < words.size(); ++i) {
            PutU32(out, at + 4u + 4u * static_cast<uint32_t>(i), words[i]);
        }
    };
    std::vector<uint32_t> fixups;
    for (const tFixup& fixup : bank.fixups) {
        fixups.push_back((fixup.table < tables.size() ? tables[fixup.table] : 0u) + fixup.within);
    }
    table(kHeaderFixups, fixups);
    table(kHeaderRelocations, relocations);
    const auto bindingTable = static_cast<uint32_t>(out.size());
    PutU32(out, kHeaderBindings, bindingTable);
    PutU32(out, bindingTable, static_cast<uint32_t>(bindings.size()));
    out.resize(bindingTable + 4u + kBindingBytes * bindings.size());
    // One id record per distinct interface.
    std::map<std::tuple<int16_t, int16_t, std::string>, uint32_t> records_by_id;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Binding& binding = bindings[i];
        const auto key = std::make_tuple(binding.id.systemId, binding.id.entryId, binding.id.name);
        auto found = records_by_id.find(key);
        if (found == records_by_id.end()) {
            const auto at = static_cast<uint32_t>(out.size());
            PutU16(out, at, static_cast<uint16_t>(binding.id.systemId));
            PutU16(out, at + 2, static_cast<uint16_t>(binding.id.entryId));
            out.insert(out.end(), binding.id.name.begin(), binding.id.name.end());
            out.push_back(0);
            found = records_by_id.emplace(key, at).first;
        }
        const uint32_t entry = bindingTable + 4u + kBindingBytes * static_cast<uint32_t>(i);
        PutU32(out, entry, binding.handle);
        PutU32(out, entry + 4, found->second);
        PutU8(out, entry + 8, binding.kind);
    }
    out.resize(Align(static_cast<uint32_t>(out.size()), 4));
    PutU32(out, kHeaderBankSize, static_cast<uint32_t>(out.size()));
    return out;
}

ClassBuilder::ClassBuilder(tInterfaceRef classId, int16_t maxInstances)
    : mClassId(std::move(classId)), mMaxInstances(maxInstances) {}

int ClassBuilder::Module(uint8_t opcode, const std::vector<uint8_t>& state) {
    mModules.push_back({opcode, mNext, state, {}});
    mNext += (static_cast<uint32_t>(state.size()) + 3u) / 4u * 4u;
    return static_cast<int>(mModules.size()) - 1;
}

void ClassBuilder::Copy(int from, int32_t fromField, int to, int32_t toField) {
    tModule& source = mModules[static_cast<size_t>(from)];
    const int32_t destination =
        static_cast<int32_t>(Offset(to)) + toField - static_cast<int32_t>(source.offset);
    source.copies.push_back({fromField, destination});
}

void ClassBuilder::Bind(int module, uint32_t field, tInterfaceRef id, uint8_t kind) {
    mBindings.push_back({Offset(module) + field, std::move(id), kind});
}

void ClassBuilder::Reference(int module, uint32_t field, uint32_t table, uint32_t within) {
    mReferences.push_back({Offset(module) + field, table, within});
}

tRawClass ClassBuilder::Build() const {
    using namespace oplx;
    tRawClass out;
    out.classId = mClassId;
    out.maxInstances = mMaxInstances;
    out.bindings = mBindings;
    out.references = mReferences;
    uint32_t size = mNext;
    bool hasDestroy = false;
    for (const tModule& module : mModules) {
        switch (module.opcode) {
            case kOpClassDestructor:
                out.subscribesDestructor = true;
                break;
            case kOpGlobalVariable:
                ++out.globalStates;
                break;
            case kOpClassData:
                out.subscribesData = true;
                break;
            case kOpFunction:
                ++out.functionStates;
                break;
            case kOpPlayer:
                out.playerOffsets.push_back(module.offset);
                break;
            case kOpControlClass:
                out.controlOffsets.push_back(module.offset);
                break;
            case kOpDestroy:
                if (!hasDestroy) {
                    out.destroyOffset = module.offset;
                    hasDestroy = true;
                }
                break;
            default:
                break;
        }
    }
    // Bank removal needs a destroy block even when the program has none.
    if (!hasDestroy) {
        out.destroyOffset = size;
        size += kDestroyBlockBytes;
    }
    out.instance.assign(size, 0);
    for (size_t i = 0; i < mModules.size(); ++i) {
        const tModule& module = mModules[i];
        std::copy(module.state.begin(), module.state.end(), out.instance.begin() + module.offset);
        const uint32_t next = i + 1 < mModules.size() ? mModules[i + 1].offset : module.offset;
        AppendInstruction(out.program, module.opcode, module.copies,
                          static_cast<int32_t>(next - module.offset));
    }
    EndProgram(out.program);
    return out;
}

}  // namespace oplxasm
