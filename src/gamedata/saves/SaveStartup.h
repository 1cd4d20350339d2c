#pragma once

// What the first module's load does for the back-end data and the saves:
// initialise the data holders, create the save manager with its worker,
// load the banner sources and post the boot check.

// The two lines of the save banner.
extern const char16_t kSaveBannerTitle[];
extern const char16_t kSaveBannerRights[];

// The holders in start-up order: common, front end, game, options, screens;
// then the choreography index's buffers, the save manager and the memory
// card record; then the banner sources and the boot check.
void GameDataStartup();
