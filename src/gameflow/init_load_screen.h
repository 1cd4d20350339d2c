#pragma once

// The first module of the program: its load runs the application's start-up
// load on the load thread while its loadUpdate shows the start-up notice and
// then the load screen; its first update queues the front end.

#include "core/app/app_module.h"

class cHomeButton;
class cWiiStrap;

class cInitLoadScreen final : public cAppModule {
public:
    explicit cInitLoadScreen(cHomeButton* homeButton);
    ~cInitLoadScreen() override;

    void load() override;
    bool loseFocus() override { return true; }
    void update() override;
    bool render() override;
    void loadUpdate(float seconds) override;

    bool isNoticePending() const { return mNoticePending; }

private:
    bool drawFrame();

    int mUpdateCount = 0;
    volatile bool mNoticePending = true;
    volatile bool mNoticeReady = false;
    cHomeButton* mHomeButton;
    cWiiStrap* mNotice = nullptr;
    float mTime = 0.0f;
};
