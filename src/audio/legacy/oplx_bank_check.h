#pragma once

// Validation of a bank image before anything of it is used: every header
// field, class record, program, relocation, binding, interface-id record,
// fix-up and sample table is checked against the image, and what the
// loader needs is gathered into a plan. A bank that fails is refused whole.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/legacy/oplx_runtime.h"

namespace oplx {

struct PlanBinding {
    uint32_t handleOffset = 0;
    uint32_t idRecord = 0;  // in the image
    uint8_t kind = 0;
};

struct PlanInstruction {
    Instruction instruction;
    int64_t handleOffset = -1;  // resident offset of the handle it uses
};

struct PlanSubscription {
    uint32_t stateOffset = 0;
    eSubscription kind = eSubscription::kDestructor;
    int64_t handleOffset = -1;
};

struct PlanClass {
    uint32_t record = 0;
    uint32_t programOffset = 0;
    uint32_t templateOffset = 0;
    uint32_t instanceSize = 0;
    uint32_t destroyOffset = 0;
    int16_t maxInstances = 0;
    std::vector<PlanSubscription> subscriptions;
    std::vector<uint32_t> players;
    std::vector<uint32_t> controls;
    std::vector<PlanInstruction> program;
};

struct BankPlan {
    uint32_t residentSize = 0;
    uint32_t sampleBlock = 0;
    uint32_t sampleBlockSize = 0;
    uint32_t sampleCount = 0;
    uint32_t bankSize = 0;
    std::vector<PlanBinding> bindings;
    std::vector<PlanClass> classes;
};

struct CheckFailure {
    std::string what;
    uint32_t offset = 0;
};

// True when the image is a bank the runtime can load; otherwise `failure`
// says what is wrong and where.
bool CheckBank(const uint8_t* image, uint32_t size, BankPlan& plan, CheckFailure& failure);

}  // namespace oplx
