/*
 * Answers the analyser's questions by plain scans over a vector of vertices, so a test can work
 * out each answer by hand. A time is first turned into a vertex index, from which the tube's start
 * and end are found by walking back and forward. Scores add up in the vertices and history entries
 * are appended, both open for the test to read. The vertices must be in rising time order, and the
 * chart must outlive the SessionScope that installs it.
 */
#pragma once

// A karaoke session over a small in-memory chart: tubes of constant notes,
// a song time the test sets, and the scores and history the analyser writes.

#include <cstdint>
#include <vector>

#include "audio/game/karaoke_session.h"

namespace mictest {

struct Vertex {
    uint32_t timeMs;
    int kind;  // 1 starts a tube, 2 inside, 0 ends it, 3 outside tubes
    float note;
    int singer = 0;
    float scoreSum = 0.0f;
    int hits = 0;
};

struct HistoryEntry {
    float score;
    float threshold;
    float harmonicity;
};

class TableChart : public Audio::iKaraokeSession {
public:
    std::vector<Vertex> vertices;
    std::vector<HistoryEntry> history;
    uint32_t timeMs = 0;
    // Only reported by HasChart(); the other queries read the vertices whatever it says.
    bool hasChart = true;
    bool coopEvent = false;

    // One tube from start to end (ms) singing `note`.
    static TableChart Tube(uint32_t start, uint32_t end, float note) {
        TableChart chart;
        chart.vertices = {{start, 1, note}, {end, 0, note}};
        return chart;
    }

    uint32_t GetSongTimeMS() override { return timeMs; }
    bool HasChart() override { return hasChart; }
    // The note holds from its vertex to the next, with no glide between. The search is strict, so
    // t + 1 lets a vertex at exactly t count: a tube from 0 already sounds at 0, and one ending at
    // 500 is over at 500.
    float GetNote(uint32_t t) override {
        int v = GetVertexBeforeTime(t + 1);
        if (v < 0 || vertices[static_cast<size_t>(v)].kind == 0 ||
            vertices[static_cast<size_t>(v)].kind == 3) {
            return 0.0f;
        }
        return vertices[static_cast<size_t>(v)].note;
    }
    float GetNextValidNote(uint32_t t) override {
        float note = GetNote(t);
        if (note != 0.0f) {
            return note;
        }
        // Outside a tube, the first later vertex that is not of kind 3 starts the next tube. With
        // nothing ahead the result is 0.
        for (const Vertex& v : vertices) {
            if (v.timeMs > t && v.kind != 3) {
                return v.note;
            }
        }
        return 0.0f;
    }
    // Index of the last vertex strictly before t, or −1 if there is none, as for t = 0.
    int32_t GetVertexBeforeTime(uint32_t t) override {
        int32_t found = -1;
        for (size_t i = 0; i < vertices.size(); ++i) {
            if (vertices[i].timeMs < t) {
                found = static_cast<int32_t>(i);
            }
        }
        return found;
    }
    // Walks back to the vertex of kind 1, stopping at index 0 in any case. Callers index with the
    // result, so v must be a real vertex, not −1.
    int32_t StartOf(int32_t v) {
        while (v > 0 && vertices[static_cast<size_t>(v)].kind != 1) {
            --v;
        }
        return v;
    }
    float GetTubeStartTime(int32_t v) override {
        return static_cast<float>(vertices[static_cast<size_t>(StartOf(v))].timeMs);
    }
    float GetTubeLength(int32_t v) override {
        int32_t start = StartOf(v);
        int32_t end = GetEndOfTube(start);
        // A tube without an end vertex has length 0.
        return end < 0 ? 0.0f
                       : static_cast<float>(vertices[static_cast<size_t>(end)].timeMs -
                                            vertices[static_cast<size_t>(start)].timeMs);
    }
    // The search includes v itself, so an end vertex is its own end.
    int32_t GetEndOfTube(int32_t v) override {
        for (size_t i = static_cast<size_t>(v); i < vertices.size(); ++i) {
            if (vertices[i].kind == 0) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    int32_t GetCoopSinger(int32_t v) override { return vertices[static_cast<size_t>(v)].singer; }
    void AddScore(int32_t v, float score) override {
        vertices[static_cast<size_t>(v)].scoreSum += score;
        // Counted apart from the sum, so that a score of 0 still shows as a hit.
        vertices[static_cast<size_t>(v)].hits += 1;
    }
    bool IsKaraokeCoopEvent() override { return coopEvent; }
    void AddToScoreHistory(float score, float threshold, float harmonicity) override {
        history.push_back({score, threshold, harmonicity});
    }
};

// Installs a session for the scope of a test.
class SessionScope {
public:
    explicit SessionScope(Audio::iKaraokeSession* session) { Audio::SetKaraokeSession(session); }
    // Resets to no session rather than to the previous one, so scopes must not be nested.
    ~SessionScope() { Audio::SetKaraokeSession(nullptr); }
};

}  // namespace mictest
