#pragma once

// Runs of input words on a running UI movie: the movie and the run that the
// input-word fuzz target plays, shared with the test that checks that every
// run starts from the state a fresh runtime gives.
//
// A run's input is a list of big-endian 32-bit input words fed, four per
// update, to a movie with a button whose conditions run scripts, a clip
// with mouse and key clip actions, a key listener that reads class Key,
// and a clip dragged by the first pointer. Every update is drawn, so the
// rendered-button list follows the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/vex/VexFile.h"
#include "vex_movie_writer.h"

namespace support {

class VexRecordingHost;

// The movie every run plays.
vexmovie::Movie InputWordsMovie();

enum class InputWordsRecording {
    kOff,  // nothing is recorded (the fuzz target)
    kOn,   // host calls, traces and a state line after every update
};

// One runtime that plays run after run. The first run loads the movie;
// each later one restarts the runtime (VexRestart) and places the movie
// again from the file kept loaded, as the front end does with a preload.
class VexInputWordsRunner {
public:
    explicit VexInputWordsRunner(InputWordsRecording recording);
    ~VexInputWordsRunner();
    VexInputWordsRunner(const VexInputWordsRunner&) = delete;
    VexInputWordsRunner& operator=(const VexInputWordsRunner&) = delete;

    // Plays one input; trailing bytes short of a whole word are ignored.
    // False when the movie could not be placed (nothing was played).
    bool Run(const uint8_t* data, size_t size);

    // What the last run recorded from the movie's first drawing on: host
    // calls, traces and a line of the runtime's state after every update.
    const std::vector<std::string>& Record() const;

    // Runs played, and how many of them loaded the movie from its image.
    int RunCount() const { return mRuns; }
    int LoadCount() const { return mLoads; }

private:
    void Snapshot(const char* when);

    InputWordsRecording mRecording;
    std::unique_ptr<VexRecordingHost> mHost;
    std::vector<std::string> mNoRecord;
    VexSharedPtr<VexFile> mFile;
    int mRuns = 0;
    int mLoads = 0;
};

}  // namespace support
