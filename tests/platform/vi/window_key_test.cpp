// The window's report key, on SDL's dummy video driver (no display needed):
// a press of F3 runs the action at the next retrace, once however long the
// key is held, and other keys or a forgotten action run nothing.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/video.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

SDL_Event KeyDown(SDL_Scancode key, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = key;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

TEST(WindowReportKey, RunsOncePerPressOfF3AtTheNextRetrace) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    int reports = 0;
    EXPECT_EQ(0, RunOnMachine([&] {
                  VIInit();
                  ASSERT_TRUE(host::video::OpenWindow("test", 1));
                  host::video::SetReportKeyAction([&] { ++reports; });
                  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                  struct Step {
                      SDL_Scancode key;
                      bool repeat;
                      int reportsAfter;
                  };
                  const Step steps[] = {
                      {SDL_SCANCODE_F3, false, 1},      // a press
                      {SDL_SCANCODE_F3, true, 1},       // the key held: auto-repeat
                      {SDL_SCANCODE_F4, false, 1},      // another key
                      {SDL_SCANCODE_RETURN, false, 1},  // a controller's key
                      {SDL_SCANCODE_F3, false, 2},      // pressed again
                  };
                  for (const Step& step : steps) {
                      const int before = reports;
                      SDL_Event event = KeyDown(step.key, step.repeat);
                      ASSERT_EQ(1, SDL_PushEvent(&event));
                      EXPECT_EQ(reports, before) << "nothing runs before the retrace";
                      VIWaitForRetrace();
                      EXPECT_EQ(reports, step.reportsAfter) << SDL_GetScancodeName(step.key);
                  }
                  host::video::SetReportKeyAction({});
                  SDL_Event event = KeyDown(SDL_SCANCODE_F3, false);
                  ASSERT_EQ(1, SDL_PushEvent(&event));
                  VIWaitForRetrace();
                  EXPECT_EQ(reports, 2) << "a forgotten action runs no more";
              }));
}

}  // namespace
