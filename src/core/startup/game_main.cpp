#include "core/startup/game_main.h"

#include "rvl/os.h"
#include "rvl/vi.h"

// Start-up as far as the engine goes today: the console and the video
// interface come up with the screen black from the first field, and the main
// thread follows the retrace.
int GameMain(int /*argc*/, char** /*argv*/) {
    OSInit();
    VIInit();
    VIEnableDimming(TRUE);
    VISetTimeToDimming(0);
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    for (;;) {
        VIWaitForRetrace();
    }
}
