#include "ui/frontend/cVex3DCharacterCustomControl.h"

cVex3DCharacterCustomControl::cVex3DCharacterCustomControl(int32_t id, bool overlay)
    : mId(id), mOverlay(overlay) {}

bool cVex3DCharacterCustomControl::MatchControl(const char*, const char*, const char* query) {
    return MatchesId(query, mId);
}
