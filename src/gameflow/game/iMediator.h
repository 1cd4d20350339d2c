#pragma once

// One of an event's seven concerns. The event creates them in the order of
// their type numbers and every loop over them keeps that order.

#include <cstdint>

class iGameEvent;

enum eMediatorType : int32_t {
    kMediatorCharacter = 0,
    kMediatorMusic = 1,
    kMediatorOverlay = 2,
    kMediatorWorld = 3,
    kMediatorCamera = 4,
    kMediatorHUD = 5,
    kMediatorScore = 6,
    kMediatorCount = 7,
};

class iMediator {
public:
    virtual ~iMediator() = default;
    virtual void init(iGameEvent* event) = 0;
    virtual void reset() = 0;
    virtual void update() = 0;
    virtual void purge() = 0;
    virtual int32_t getType() const { return m_type; }

    iGameEvent* m_pEvent = nullptr;
    int32_t m_type = 0;
};
