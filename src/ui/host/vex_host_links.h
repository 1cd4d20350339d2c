#pragma once

// What the natives and the input levels ask of the UI host, answered by the
// running host: its input integration, movie preloads, font and camera
// screen changes, string tracking and the collection after the next load.

#include "ui/natives/ui_host_links.h"

class cVexIntegration;

class cVexHostLinks : public iUiHostLinks {
public:
    explicit cVexHostLinks(cVexIntegration& host) : mHost(host) {}

    void CallFunction(const char* name) override;
    cVexInputIntegration* GetInputIntegration() override;
    void PreloadVexScreen(const char* movie, int32_t level, bool cancellable) override;
    void FontChangeScreen(const char* screen) override;
    void FontDisableTrackAllocate() override;
    void MarkGCOnNextLoadComplete() override;
    void CameraChangeScreen(const char* screen) override;

private:
    cVexIntegration& mHost;
};
