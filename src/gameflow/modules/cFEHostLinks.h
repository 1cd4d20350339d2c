#pragma once

// What the natives ask of the running front end beyond the UI host: the two
// preloads of the start-up screens, the application's input objects and its
// language.

#include "ui/host/vex_host_links.h"

class cFEHostLinks final : public cVexHostLinks {
public:
    using cVexHostLinks::cVexHostLinks;

    void FEPreloadAtLegal() override;
    void FEPreloadAtStart() override;
    cInput* GetInput(int32_t player) override;
    void InitLocale() override;
};
