#pragma once

// A ring of deferred frees stamped with frame markers. The graphics processor
// may still read a block for frames already queued when the world lets go of
// it, so a block handed over in one frame is freed only once three frames
// have been rendered after it, and at most 200 entries (markers included) go
// in one render so that a large unload spreads its frees over several frames.
//
// Entries are explicit {block or marker, frame}. A full ring grows instead of
// freeing its oldest block early: a block younger than three frames is never
// freed while it may still be drawn.

#include <cstdint>
#include <vector>

template <uint32_t kInitialCapacity, typename T>
class cGarbageCollector {
public:
    // The frame counter runs 0 .. kFrameWrap - 1 and starts again.
    static constexpr uint32_t kFrameWrap = 268435455u;
    static constexpr uint32_t kMaxFreesPerRender = 200;
    static constexpr uint32_t kMinAge = 3;

    cGarbageCollector() : m_ring(kInitialCapacity) {}
    cGarbageCollector(const cGarbageCollector&) = delete;
    cGarbageCollector& operator=(const cGarbageCollector&) = delete;
    // A derived collector purges in its own destructor, while onFree can
    // still be called; whatever is left here is only forgotten.
    virtual ~cGarbageCollector() = default;

    void init() {
        m_markerNeeded = true;
        m_counter = 0;
    }

    void add(T* block) {
        if (block == nullptr) {
            return;
        }
        if (m_markerNeeded) {
            m_markerNeeded = false;
            addToTail({nullptr, m_counter, true});
        }
        addToTail({block, 0, false});
    }

    void render() {
        m_counter = m_counter + 1 >= kFrameWrap ? 0 : m_counter + 1;
        m_markerNeeded = true;
        for (uint32_t i = 0; i < kMaxFreesPerRender && m_count != 0; ++i) {
            const Entry& head = m_ring[m_head];
            if (head.m_marker && age(head.m_frame) < kMinAge) {
                break;
            }
            deleteFromHead();
        }
    }

    void purge() {
        while (m_count != 0) {
            deleteFromHead();
        }
    }

    uint32_t size() const { return m_count; }
    uint32_t capacity() const { return static_cast<uint32_t>(m_ring.size()); }
    uint32_t frameCounter() const { return m_counter; }
    // For tests that start near the wrap.
    void setFrameCounter(uint32_t counter) { m_counter = counter % kFrameWrap; }

protected:
    virtual void onFree(T* block) = 0;

private:
    struct Entry {
        T* m_block;
        uint32_t m_frame;
        bool m_marker;
    };

    uint32_t age(uint32_t frame) const {
        return m_counter >= frame ? m_counter - frame : m_counter + kFrameWrap - frame;
    }

    void addToTail(const Entry& entry) {
        if (m_count == m_ring.size()) {
            grow();
        }
        m_ring[(m_head + m_count) % m_ring.size()] = entry;
        ++m_count;
    }

    // Doubles the ring, oldest entry first.
    void grow() {
        std::vector<Entry> bigger(m_ring.size() * 2);
        for (uint32_t i = 0; i < m_count; ++i) {
            bigger[i] = m_ring[(m_head + i) % m_ring.size()];
        }
        m_ring.swap(bigger);
        m_head = 0;
    }

    void deleteFromHead() {
        if (m_count == 0) {
            return;
        }
        const Entry entry = m_ring[m_head];
        m_head = (m_head + 1) % static_cast<uint32_t>(m_ring.size());
        --m_count;
        if (!entry.m_marker) {
            onFree(entry.m_block);
        }
    }

    std::vector<Entry> m_ring;
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    bool m_markerNeeded = true;
    uint32_t m_counter = 0;
};
