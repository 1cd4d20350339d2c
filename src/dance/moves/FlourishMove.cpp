#include "dance/moves/FlourishMove.h"

#include "dance/moves/move_services.h"

namespace {

// Words 3-5 of a row hold the animation for dance styles 0-2.
constexpr int32_t kFlourishAnims[2][6] = {
    {0, 1, 2, 97, 96, 98},
    {0, 0, 0, 0, 0, 0},
};

}  // namespace

tAIAnimID FlourishMove::GetAnimId() const {
    int32_t style = 4;
    if (!IsValid() || !GetCurrentEventInfo(nullptr, &style) || style < 0 || style > 2) {
        return kNoAIAnim;
    }
    return kFlourishAnims[mId][3 + style];
}
