#pragma once

// The update operations of the module programs. Each runs on one module's
// state and returns the module's result; the interpreter copies results and
// state words into later modules.

#include <cstdint>

#include "audio/legacy/oplx_runtime.h"

namespace oplx {

struct OperationContext {
    ModuleInstance* instance;
    const Instruction* instruction;
    StateView state;
    // Set by the destroy operation when it freed the instance.
    bool destroyed = false;
};

using UpdateOperation = int32_t (*)(OperationContext& context);

// Indexed by opcode; the order is part of the bank format.
extern const UpdateOperation kUpdateOperations[40];

// Reads a big-endian word of bank memory at a bank offset held in a state;
// false when it lies outside the bank.
bool ReadBankWord(const BankState& bank, uint64_t offset, uint32_t width, uint32_t& value);

int32_t UpdatePlayer(OperationContext& context);
int32_t UpdateClassDestructor(OperationContext& context);
int32_t UpdateClassData(OperationContext& context);
int32_t UpdateGlobalVariable(OperationContext& context);
int32_t UpdateCallFunction(OperationContext& context);
int32_t UpdateFunction(OperationContext& context);
int32_t UpdateControlClass(OperationContext& context);
int32_t UpdateSetGlobalVariable(OperationContext& context);

}  // namespace oplx
