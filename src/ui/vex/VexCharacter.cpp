/*
 * Answers small questions about a parsed character, falling back to null or 0 where it lacks the
 * data, and draws or measures it under an optional extra matrix.
 */
#include "ui/vex/VexCharacter.h"

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexRenderingContext.h"

const unsigned char* VexStreamRef::Block() const {
    return resolved != nullptr ? resolved->Begin() : nullptr;
}

VexCharacter::VexCharacter() = default;

VexCharacter::~VexCharacter() = default;

int32_t VexCharacter::FrameCount() const {
    return timeline != nullptr ? timeline->FrameCount() : 0;
}

const VexCharacter* VexCharacter::OwnerCharacter(int32_t i) const {
    return animation != nullptr ? animation->Character(i) : nullptr;
}

void VexCharacter::render(VexRenderingContext& context, VexMaskRenderOperation maskOp,
                          const VexMatrix* extra) const {
    // The same test guards the push here and the pop below, so the matrix stack leaves at the
    // depth it had on entry, whatever the kind.
    if (extra != nullptr) {
        context.pushVertexMatrix();
        context.appendVertexMatrix(*extra);
    }
    if (kind == kVexCharacterShape) {
        VexHostCall(gVexFuncs.DrawRenderingUnit, hostHandle, maskOp);
    }
    if (extra != nullptr) {
        context.popVertexMatrix();
    }
}

void VexCharacter::_getBoundingRect(VexRenderingContext& context, VexRect& rect,
                                    const VexMatrix* extra) const {
    if (extra != nullptr) {
        context.pushVertexMatrix();
        context.appendVertexMatrix(*extra);
    }
    // Static text widens the box here although render draws nothing for it.
    if (kind == kVexCharacterShape || kind == kVexCharacterStaticText) {
        context.expandBoundingRect(rect, bounds);
    }
    if (extra != nullptr) {
        context.popVertexMatrix();
    }
}
