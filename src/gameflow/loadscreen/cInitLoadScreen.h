#pragma once

// The first module of the program: its load runs the application's start-up
// load on the load thread while its loadUpdate shows the wrist-strap notice
// (unless the system was restarted by a reset) and then the load icon; its
// first update queues the front end, and it is left as soon as the icon
// starts fading out.

#include "gameflow/loadscreen/LoadScreens.h"

class cHomeButton;
class cWiiStrap;

class cInitLoadScreen final : public cLoadScreen {
public:
    explicit cInitLoadScreen(cHomeButton* homeButton);
    ~cInitLoadScreen() override;

    void load() override;
    void purge() override;
    bool loseFocus() override;
    void gainFocus() override;
    void update() override;
    bool render() override;
    void loadUpdate(float seconds) override;

    bool isNoticePending() const { return mNoticePending; }
    bool isNoticeReady() const { return mNoticeReady; }

private:
    int mUpdateCount = 0;
    // Shared with the load thread: it sets ready once the notice is made and
    // spins until the main thread clears pending.
    volatile bool mNoticePending = true;
    volatile bool mNoticeReady = false;
    cHomeButton* mHomeButton;
    cWiiStrap* mNotice = nullptr;
};
