#pragma once

// One disc screen run on the UI runtime without the game: the front end's
// root movie (or the overlay's) and the screens it loads, assembled from
// the disc's sources under content/; the game's script objects answered
// from recorded answers (screen_answers.h), every call logged with its
// arguments; a scripted pad of the remotes' menu buttons; and the texts
// the last frame drew.
//
// A screen test gives the back end's data for its screen, presses buttons
// and checks what the screen asked of the game and what it showed. One
// harness runs at a time (the runtime is one per process).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/screen/screen_answers.h"

namespace support {

// The remotes' menu buttons as the UI's input levels hand them to the
// runtime (their event types).
enum class ScreenButton : int {
    kLeft = 1,
    kRight = 2,
    kUp = 14,
    kDown = 15,
    kStart = 301,
    kNext = 302,
    kPrevious = 303,
};

class ScreenHarness {
public:
    ScreenHarness();
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Adds recorded answers (see screen_answers.h); a malformed line fails
    // the test and is reported. Answers may be added or replaced at any
    // time, as the back end's data changes under the screen.
    void Answer(const std::string& lines);

    // Starts the runtime with ROOT (a movie path under the disc's
    // data/fe/flash/qox/, without ending: "main", "mainoverlay") in
    // _level0 and runs `frames` frames. False when the root did not load.
    bool Start(const std::string& root, int frames = 4);

    // Calls the script function FUNCTION of _level0 (or of the clip at
    // `target`) with text arguments, as the game calls its movies; the
    // result's text.
    std::string Call(const std::string& function, const std::vector<std::string>& arguments,
                     const std::string& target = "");

    // Runs frames of 33 ms.
    void Run(int frames);
    // One press of BUTTON on remote REMOTE (0 or 1): pressed in one frame,
    // released in the next, then `after` more frames.
    void Press(ScreenButton button, int remote = 0, int after = 6);

    // Native calls so far, "Object.Method(arguments)" with the arguments as
    // ScreenCallText writes them.
    const std::vector<std::string>& Calls() const { return mCalls; }
    // Those calls that start with `prefix` ("Game.Set").
    std::vector<std::string> CallsOf(const std::string& prefix) const;
    void ClearCalls() { mCalls.clear(); }

    // The texts the last frame drew, in drawing order ("~KEY" texts as the
    // movie holds them; the game looks those up when it draws).
    const std::vector<std::string>& Shown() const { return mShown; }
    bool Shows(const std::string& text) const;

    // Lines the movies traced, calls no answer was recorded for, movies
    // that did not load or assemble, and the runtime's own messages.
    const std::vector<std::string>& Traces() const { return mTraces; }
    const std::vector<std::string>& Unanswered() const { return mUnanswered; }
    const std::vector<std::string>& Problems() const { return mProblems; }

    // Used by the runtime's host slots and the natives.
    struct Loaded;
    struct Pending;
    void OnDebugPrint(const std::string& line);
    void OnLoadRequest(const std::string& name, void* file);
    void OnAllocateString(void* handle, const std::string& text);
    void OnDrawString(void* handle);
    void* NewHandle();
    void* OnNative(const std::string& call, int argCount);

private:
    void Frame();
    void CompleteLoads();

    ScreenAnswers mAnswers;
    std::vector<std::string> mCalls;
    std::vector<std::string> mShown;
    std::vector<std::string> mTraces;
    std::vector<std::string> mUnanswered;
    std::vector<std::string> mProblems;
    std::vector<Loaded*> mLoaded;
    std::vector<Pending*> mPending;
    std::map<void*, std::string> mStrings;
    uintptr_t mNextHandle = 1;
    bool mStarted = false;
};

}  // namespace support
