#pragma once

// How well a run on the wall clock kept the console's frame rate: the wall
// time between one retrace and the next, as the window shows them. A frame
// the host could not finish in time delays the retrace after it, so the
// slow frames show up here rather than as a quietly slower game.
//
// The frames are also told apart by where the game was, as its milestones
// say: the start-up before the first module, the front end, each load
// screen, and in the in-game module each round (its event from the intro to
// its end, states 2 to 5) with the module's other frames as that round's
// set-up and end. A frame counts in the section the game was in when the
// retrace that ends it came, so the cost of a switch (a module's first
// frame, a round's start) falls on the section it starts.

#include <cstdint>
#include <string>
#include <vector>

namespace program {

class FramePacing {
public:
    // `periodNs`: the time between two retraces the run should keep.
    explicit FramePacing(int64_t periodNs) : periodNs_(periodNs) {}

    // The game's milestones: a module switch by the module's class name,
    // and an event's state with the event's kind ("dance", "karaoke", ...).
    void ModuleSwitch(const std::string& name);
    void EventState(const std::string& kind, int32_t state);

    // A retrace delivered at wall time `nowNs` (nanoseconds, any origin).
    void Retrace(int64_t nowNs);

    // The frame the last retrace ended: whether it was late, its wall time
    // and its section's name. False before the second retrace.
    bool LastLate() const;
    int64_t LastIntervalNs() const { return lastIntervalNs_; }
    std::string CurrentSection() const;

    struct Summary {
        uint64_t frames = 0;  // frame times measured (retraces after the first)
        uint64_t late = 0;    // of them, longer than one and a half periods
        double medianMs = 0;
        double percentile99Ms = 0;
    };
    Summary Summarise() const;

    struct SectionSummary {
        std::string name;
        Summary summary;
    };
    // The sections that have frames, in the order the game reached them.
    std::vector<SectionSummary> SummariseSections() const;

    // One line for the whole run, without a newline.
    std::string Line() const;
    // One line per section with frames, then the whole run's line.
    std::vector<std::string> Lines() const;

private:
    enum class Kind : uint8_t { StartUp, FrontEnd, LoadScreen, OtherModule, RoundSetUp, Round };
    struct Section {
        Kind kind = Kind::StartUp;
        std::string label;  // the module's name, or the round's event kind
        int number = 0;     // the load screen's or the round's
        std::vector<int64_t> intervals;
    };

    Summary SummariseIntervals(const std::vector<int64_t>& intervals) const;
    std::string Name(const Section& section) const;
    size_t Enter(Kind kind, const std::string& label, int number);
    size_t SetUpOf(int round, const std::string& kind);
    bool late(int64_t interval) const { return interval > periodNs_ + periodNs_ / 2; }

    int64_t periodNs_;
    int64_t lastNs_ = 0;
    bool started_ = false;
    int64_t lastIntervalNs_ = -1;
    std::vector<int64_t> intervals_;

    std::vector<Section> sections_{Section{}};
    size_t current_ = 0;
    int loadScreens_ = 0;
    bool inGame_ = false;
    // The round being played (its event between states 2 and 5), if any.
    bool inRound_ = false;
    std::string roundKind_;
    int32_t roundState_ = 0;
    int rounds_ = 0;
};

// Where a frame's wall time went, as the host measured it (nanoseconds).
struct FrameSplit {
    int64_t gxRuns = 0;          // the command runs on the CPU's thread and its waits
                                 // for a run beside it
    int64_t rasterWaits = 0;     // the CPU waiting for the raster threads
    int64_t audio = 0;           // the host DSP's audio frames
    int64_t present = 0;         // the window's picture
    int64_t idle = 0;            // the real-time clock waiting for the wall clock
    int64_t idleOverAsleep = 0;  // of `idle`, the waits past their ends: a sleep
    int64_t idleOverAwake = 0;   // came back late, or the thread stopped awake
};

// The late-frame log's line for the frame retrace `retrace` ended, without a
// newline: "RETRACE SECTION: W ms: game G, gx stream S, raster waits R,
// audio A, host H, idle I (late L asleep, K awake)", L and K how far the
// waits inside the idle ran past their ends, from a sleep that came back
// late or while spent awake. The raster threads' waits fall inside the
// command runs, so the stream's own share is what they leave; the game's
// CPU is what the measured parts leave of the frame (never below 0, as a
// wait inside the window's picture counts in both).
std::string LateFrameLine(uint32_t retrace, const std::string& section, int64_t wallNs,
                          const FrameSplit& split);

}  // namespace program
