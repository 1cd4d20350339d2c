#include "gameflow/strap_notice_standin.h"

#include "render/ngc_graphics_man.h"

bool cStrapNoticeStandIn::Show(float seconds) {
    m_elapsed += seconds;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetClearColour(GXColor{230, 230, 230, 255});
    }
    return m_elapsed >= kShowSeconds;
}
