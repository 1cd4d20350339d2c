#pragma once

// The statistics manager: an engine leftover that the in-game module still
// creates and the statistics world object still updates and renders. It
// keeps no statistics.

class cKVTStatsMan {
public:
    // Creates the instance and publishes it in gKVTStatsMan; null when out of
    // memory.
    static cKVTStatsMan* construct();
    ~cKVTStatsMan();

    cKVTStatsMan(const cKVTStatsMan&) = delete;
    cKVTStatsMan& operator=(const cKVTStatsMan&) = delete;

    void update() {}
    void render() {}

private:
    cKVTStatsMan() = default;
};

extern cKVTStatsMan* gKVTStatsMan;
