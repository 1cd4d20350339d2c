#pragma once

// Writes sound-module banks (".abk") for the demo disc and the tests: the
// header, class records, programs, instance templates and tables of the
// resident part, the sample-header block, then the load-only fix-up,
// relocation and binding tables with their interface-id records. Bytes the
// loader does not read are zero. The resident size and every sample's
// offset are multiples of 8, so with the bank's memory 32-aligned each
// sample starts 8-aligned.

#include <cstdint>
#include <string>
#include <vector>

namespace oplxasm {

struct tInterfaceRef {
    int16_t systemId = 0;
    int16_t entryId = 0;
    std::string name;
};

// A registry handle inside an instance template: 0 variable, 1 class,
// 2 function.
struct tTemplateBinding {
    uint32_t offset = 0;
    tInterfaceRef id;
    uint8_t kind = 0;
};

// A template word that holds the bank offset of table `table` (plus
// `within`), listed for relocation.
struct tTemplateReference {
    uint32_t offset = 0;
    uint32_t table = 0;
    uint32_t within = 0;
};

struct tRawClass {
    tInterfaceRef classId;
    bool bindClass = true;
    int16_t maxInstances = 1;
    uint16_t globalStates = 0;
    uint16_t functionStates = 0;
    bool subscribesDestructor = false;
    bool subscribesData = false;
    std::vector<uint32_t> playerOffsets;
    std::vector<uint32_t> controlOffsets;
    std::vector<uint8_t> program;
    std::vector<uint8_t> instance;  // the template; its size is the instance size
    uint32_t destroyOffset = 0;
    std::vector<tTemplateBinding> bindings;
    std::vector<tTemplateReference> references;
};

struct tFixup {
    uint32_t table = 0;
    uint32_t within = 0;
};

struct tRawBank {
    std::vector<tRawClass> classes;
    std::vector<std::vector<uint8_t>> tables;   // in the resident part, 4-aligned
    std::vector<std::vector<uint8_t>> samples;  // each as the players read it
    std::vector<tFixup> fixups;
};

std::vector<uint8_t> WriteBank(const tRawBank& bank);

// Program assembly.
struct tCopy {
    int32_t source = -1;  // -1: the operation's result
    int32_t destination = 0;
};
void AppendInstruction(std::vector<uint8_t>& program, uint8_t opcode,
                       const std::vector<tCopy>& copies, int32_t step);
void EndProgram(std::vector<uint8_t>& program);

// Big-endian stores into a byte vector, growing it as needed.
void PutU8(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value);
void PutU16(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value);
void PutU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value);
void PutF32(std::vector<uint8_t>& bytes, uint32_t at, float value);

// Builds a class module by module: each module's state follows the last, the
// program runs them in order, and copies name a module and a byte of its
// state. Subscription modules (class_destructor, global_variable,
// class_data, function) come first, in that order.
class ClassBuilder {
public:
    ClassBuilder(tInterfaceRef classId, int16_t maxInstances);

    // Adds a module with its initial state; returns its index.
    int Module(uint8_t opcode, const std::vector<uint8_t>& state);
    // The state's instance offset.
    uint32_t Offset(int module) const { return mModules[static_cast<size_t>(module)].offset; }
    // Copies module `from`'s result (field -1) or state word at `fromField`
    // into module `to`'s word at `toField`, after `from` runs.
    void Copy(int from, int32_t fromField, int to, int32_t toField);
    void Bind(int module, uint32_t field, tInterfaceRef id, uint8_t kind);
    void Reference(int module, uint32_t field, uint32_t table, uint32_t within = 0);

    tRawClass Build() const;

private:
    struct tModule {
        uint8_t opcode;
        uint32_t offset;
        std::vector<uint8_t> state;
        std::vector<tCopy> copies;
    };
    tInterfaceRef mClassId;
    int16_t mMaxInstances;
    std::vector<tModule> mModules;
    uint32_t mNext = 24;
    std::vector<tTemplateBinding> mBindings;
    std::vector<tTemplateReference> mReferences;
};

}  // namespace oplxasm
