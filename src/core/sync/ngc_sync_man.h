#pragma once

// Keeps the CPU, the graphics processor and the video interface in step with
// two external frame buffers. The CPU builds frame N+1 while the graphics
// processor executes frame N and the video interface shows frame N-1: a FIFO
// breakpoint stops the graphics processor before it copies into the buffer
// still on screen, the displayed buffer flips at the pre-retrace once a frame's
// draw-sync token has come back, at most two frames are in flight, and the
// pipeline is reset when no frame completes for more than 200 retraces.

#include <cstdint>

class cNGCSyncMan {
public:
    struct QItem {
        void* fifoWritePosition;  // end of the frame's commands
        void* xfb;                // the frame buffer the frame copies into
        int32_t cpuBuffer;
    };

    static cNGCSyncMan& GetNGCSyncMan();

    void Init(void* xfb0, void* xfb1);
    static void Setup();
    static bool IsRenderReady();
    static bool IsRenderIdle();
    static void StartCPUFrame();
    void EndCPUFrame();
    void EndCPUFrameAAPass1();
    void EndCPUFrameAAPass2(uint32_t byteOffset);
    void EndCPUFrameAAFinal();
    static void EnableAARendering(bool flag);
    static void VerifyGPStatus();

    // Interrupt-context callbacks.
    static void VIPreCallback(uint32_t retraceCount);
    static void VIPostCallback(uint32_t retraceCount);
    static void BPCallback();
    static void DrawSyncCallback(uint16_t token);

    // The frame queue: two slots; a write index of 2 means empty.
    static void queue_init();
    static void enqueue(const QItem& item);
    static QItem dequeue();
    static const QItem& queue_front();
    static bool queue_empty();

    // Whether missed retraces are counted (the disc-error screens turn it off
    // while they show).
    static void SetVICheckEnabled(bool enabled) { bVICheckEnabled = enabled; }

    bool mClear = false;

    static void* mXFB[2];
    static void* dispXFB;
    static void* copyXFB;
    static int32_t mCurrentCPUBuffer;
    static int32_t mCPUBuffersInUseByGPU;
    static uint16_t mNewToken;
    static uint16_t mLastVCBToken;
    static uint32_t mNumGPUFrame;
    static bool bFirstFrame;
    static bool bVICheckEnabled;
    static uint32_t missCount;
    static bool mRestart;
    static bool mBPSet;
    static bool mBPWait;
    static bool mBPGo;
    static void (*mVICallbackChain)(uint32_t);

    static constexpr uint32_t kMaxMissedRetraces = 200;

private:
    static void CheckAndSetBP();
    static void SyncAndFlip();
    static void SetNextBP();
    static void PingForWiiScreenShot() {}

    struct tQueue {
        QItem items[2];
        uint16_t writeIndex;
        uint16_t readIndex;
    };
    static tQueue mQueue;
};
