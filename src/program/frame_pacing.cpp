#include "program/frame_pacing.h"

#include <algorithm>
#include <cstdio>

namespace program {

namespace {

// The in-game module's event states that make a round: from its intro to
// its end (before it, the event is built or waits for the screen; after it,
// it has left).
constexpr int32_t kFirstRoundState = 2;
constexpr int32_t kLastRoundState = 5;

bool IsLoadScreen(const std::string& module) {
    return module.find("LoadScreen") != std::string::npos;
}

}  // namespace

size_t FramePacing::Enter(Kind kind, const std::string& label, int number) {
    // The front end and any other module count as one section however often
    // the game comes back to them; load screens and rounds each on their own.
    if (kind == Kind::FrontEnd || kind == Kind::OtherModule) {
        for (size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i].kind == kind && sections_[i].label == label) {
                current_ = i;
                return i;
            }
        }
    }
    sections_.push_back(Section{kind, label, number, {}});
    current_ = sections_.size() - 1;
    return current_;
}

size_t FramePacing::SetUpOf(int round, const std::string& kind) {
    for (size_t i = 0; i < sections_.size(); ++i) {
        Section& section = sections_[i];
        if (section.kind == Kind::RoundSetUp && section.number == round) {
            if (section.label.empty()) {
                section.label = kind;
            }
            return i;
        }
    }
    sections_.push_back(Section{Kind::RoundSetUp, kind, round, {}});
    return sections_.size() - 1;
}

void FramePacing::ModuleSwitch(const std::string& name) {
    inGame_ = false;
    inRound_ = false;
    if (name == "cFEModule") {
        Enter(Kind::FrontEnd, "", 0);
    } else if (name == "cGame") {
        // Until an event says which, the module's frames are the set-up of
        // the round to come.
        inGame_ = true;
        current_ = SetUpOf(rounds_ + 1, "");
    } else if (IsLoadScreen(name)) {
        Enter(Kind::LoadScreen, name, ++loadScreens_);
    } else {
        Enter(Kind::OtherModule, name, 0);
    }
}

void FramePacing::EventState(const std::string& kind, int32_t state) {
    if (!inGame_) {
        return;
    }
    if (state >= kFirstRoundState && state <= kLastRoundState) {
        // A state going back, or another kind of event, is the next round.
        if (inRound_ && kind == roundKind_ && state >= roundState_) {
            roundState_ = state;
            return;
        }
        ++rounds_;
        SetUpOf(rounds_, kind);
        inRound_ = true;
        roundKind_ = kind;
        roundState_ = state;
        Enter(Kind::Round, kind, rounds_);
        return;
    }
    if (state < kFirstRoundState) {
        // An event before its intro: the set-up of the next round.
        inRound_ = false;
        current_ = SetUpOf(rounds_ + 1, kind);
        return;
    }
    // An event that has left: the end of the round it played, if any.
    inRound_ = false;
    current_ = SetUpOf(rounds_ > 0 ? rounds_ : 1, rounds_ > 0 ? roundKind_ : kind);
}

void FramePacing::Retrace(int64_t nowNs) {
    if (started_) {
        lastIntervalNs_ = std::max<int64_t>(0, nowNs - lastNs_);
        intervals_.push_back(lastIntervalNs_);
        sections_[current_].intervals.push_back(lastIntervalNs_);
    }
    started_ = true;
    lastNs_ = nowNs;
}

bool FramePacing::LastLate() const {
    return lastIntervalNs_ >= 0 && late(lastIntervalNs_);
}

std::string FramePacing::CurrentSection() const {
    return Name(sections_[current_]);
}

std::string FramePacing::Name(const Section& section) const {
    switch (section.kind) {
        case Kind::StartUp:
            return "start-up";
        case Kind::FrontEnd:
            return "front end";
        case Kind::LoadScreen:
            return "load screen " + std::to_string(section.number) + " (" + section.label + ")";
        case Kind::OtherModule:
            return "module " + section.label;
        case Kind::RoundSetUp:
            return (section.label.empty() ? "" : section.label + " ") + "round " +
                   std::to_string(section.number) + " set-up and end";
        case Kind::Round:
            return section.label + " round " + std::to_string(section.number);
    }
    return "";
}

FramePacing::Summary FramePacing::SummariseIntervals(const std::vector<int64_t>& intervals) const {
    Summary summary;
    summary.frames = intervals.size();
    if (intervals.empty()) {
        return summary;
    }
    // A retrace more than half a period after its time showed the frame
    // before it twice.
    for (int64_t interval : intervals) {
        summary.late += late(interval) ? 1 : 0;
    }
    std::vector<int64_t> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest time that many of the frames keep.
    const auto rank = [&sorted](uint64_t percent) {
        const uint64_t count = sorted.size();
        const uint64_t at = (percent * count + 99) / 100;
        return static_cast<double>(sorted[std::max<uint64_t>(at, 1) - 1]) / 1e6;
    };
    summary.medianMs = rank(50);
    summary.percentile99Ms = rank(99);
    return summary;
}

FramePacing::Summary FramePacing::Summarise() const {
    return SummariseIntervals(intervals_);
}

std::vector<FramePacing::SectionSummary> FramePacing::SummariseSections() const {
    std::vector<SectionSummary> out;
    for (const Section& section : sections_) {
        if (!section.intervals.empty()) {
            out.push_back({Name(section), SummariseIntervals(section.intervals)});
        }
    }
    return out;
}

std::string FramePacing::Line() const {
    const Summary s = Summarise();
    char line[160];
    std::snprintf(
        line, sizeof line,
        "frame pacing: %llu frames presented, %llu late (over %.1f ms), median %.1f ms, "
        "99th percentile %.1f ms",
        static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(s.late),
        static_cast<double>(periodNs_ + periodNs_ / 2) / 1e6, s.medianMs, s.percentile99Ms);
    return line;
}

std::vector<std::string> FramePacing::Lines() const {
    std::vector<std::string> lines;
    for (const SectionSummary& section : SummariseSections()) {
        const Summary& s = section.summary;
        char figures[120];
        std::snprintf(figures, sizeof figures,
                      ": %llu frames, %llu late, median %.1f ms, 99th percentile %.1f ms",
                      static_cast<unsigned long long>(s.frames),
                      static_cast<unsigned long long>(s.late), s.medianMs, s.percentile99Ms);
        lines.push_back("frame pacing: " + section.name + figures);
    }
    lines.push_back(Line());
    return lines;
}

std::string LateFrameLine(uint32_t retrace, const std::string& section, int64_t wallNs,
                          const FrameSplit& split) {
    const int64_t stream = std::max<int64_t>(0, split.gxRuns - split.rasterWaits);
    const int64_t game = std::max<int64_t>(
        0, wallNs - stream - split.rasterWaits - split.audio - split.present - split.idle);
    const auto ms = [](int64_t ns) { return static_cast<double>(ns) / 1e6; };
    char figures[224];
    std::snprintf(figures, sizeof figures,
                  ": %.1f ms: game %.1f, gx stream %.1f, raster waits %.1f, audio %.1f, host "
                  "%.1f, idle %.1f (late %.1f asleep, %.1f awake)",
                  ms(wallNs), ms(game), ms(stream), ms(split.rasterWaits), ms(split.audio),
                  ms(split.present), ms(split.idle), ms(split.idleOverAsleep),
                  ms(split.idleOverAwake));
    return std::to_string(retrace) + " " + section + figures;
}

}  // namespace program
