#include "core/sync/ngc_sync_man.h"

#include "core/sync/reset_gx.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "rvl/vi.h"

void* cNGCSyncMan::mXFB[2] = {nullptr, nullptr};
void* cNGCSyncMan::dispXFB = nullptr;
void* cNGCSyncMan::copyXFB = nullptr;
int32_t cNGCSyncMan::mCurrentCPUBuffer = 0;
int32_t cNGCSyncMan::mCPUBuffersInUseByGPU = 0;
uint16_t cNGCSyncMan::mNewToken = 1;
uint16_t cNGCSyncMan::mLastVCBToken = 0;
uint32_t cNGCSyncMan::mNumGPUFrame = 0;
bool cNGCSyncMan::bFirstFrame = true;
bool cNGCSyncMan::bVICheckEnabled = true;
uint32_t cNGCSyncMan::missCount = 0;
bool cNGCSyncMan::mRestart = false;
bool cNGCSyncMan::mBPSet = false;
bool cNGCSyncMan::mBPWait = false;
bool cNGCSyncMan::mBPGo = false;
void (*cNGCSyncMan::mVICallbackChain)(uint32_t) = nullptr;
cNGCSyncMan::tQueue cNGCSyncMan::mQueue = {{}, 2, 0};

namespace {

constexpr uint16_t kQueueEmpty = 2;
constexpr int32_t kGammaOne = 10;

// Target of the clearing copy that ends an anti-aliased frame: one half of
// the 640-pixel picture with its two overlap lines, two bytes a pixel.
alignas(32) uint8_t gScratchXFB[640 * 242 * 2];

void SetDepthModeForCopy() {
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
}

}  // namespace

cNGCSyncMan& cNGCSyncMan::GetNGCSyncMan() {
    static cNGCSyncMan instance;
    return instance;
}

void cNGCSyncMan::Init(void* xfb0, void* xfb1) {
    // Init runs once per boot, so it also brings back the counters that the
    // console only sets at load time.
    bFirstFrame = true;
    bVICheckEnabled = true;
    missCount = 0;
    mRestart = false;
    mNumGPUFrame = 0;
    mClear = true;
    mXFB[0] = xfb0;
    mXFB[1] = xfb1;
    Setup();
    VISetBlack(TRUE);
    VIFlush();
    mVICallbackChain = VISetPostRetraceCallback(VIPostCallback);
    GXSetBreakPtCallback(BPCallback);
    VISetPreRetraceCallback(VIPreCallback);
    GXSetDrawSyncCallback(DrawSyncCallback);
}

void cNGCSyncMan::Setup() {
    queue_init();
    mBPSet = false;
    mBPWait = false;
    mBPGo = false;
    mLastVCBToken = 0;
    mNewToken = 1;
    dispXFB = mXFB[0];
    copyXFB = mXFB[1];
    mCPUBuffersInUseByGPU = 0;
    mCurrentCPUBuffer = 0;
}

void cNGCSyncMan::VerifyGPStatus() {
    if (mRestart) {
        Setup();
        ResetGX();
        mRestart = false;
    }
}

bool cNGCSyncMan::IsRenderReady() {
    VerifyGPStatus();
    return mCPUBuffersInUseByGPU < 2;
}

bool cNGCSyncMan::IsRenderIdle() {
    VerifyGPStatus();
    return mCPUBuffersInUseByGPU == 0;
}

void cNGCSyncMan::StartCPUFrame() {
    const BOOL enabled = OSDisableInterrupts();
    mCPUBuffersInUseByGPU += 1;
    OSRestoreInterrupts(enabled);
}

void cNGCSyncMan::EndCPUFrame() {
    CheckAndSetBP();
    PingForWiiScreenShot();
    GXCopyDisp(copyXFB, mClear ? TRUE : FALSE);
    SyncAndFlip();
}

void cNGCSyncMan::EndCPUFrameAAPass1() {
    CheckAndSetBP();
    SetDepthModeForCopy();
    GXCopyDisp(copyXFB, mClear ? TRUE : FALSE);
    GXPixModeSync();
    GXFlush();
}

void cNGCSyncMan::EndCPUFrameAAPass2(uint32_t byteOffset) {
    SetDepthModeForCopy();
    GXCopyDisp(static_cast<uint8_t*>(copyXFB) + byteOffset, mClear ? TRUE : FALSE);
    GXPixModeSync();
    GXFlush();
}

void cNGCSyncMan::EndCPUFrameAAFinal() {
    PingForWiiScreenShot();
    GXCopyDisp(gScratchXFB, TRUE);
    SyncAndFlip();
}

void cNGCSyncMan::EnableAARendering(bool /*flag*/) {
    VIWaitForRetrace();
    VIWaitForRetrace();
    while (!IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

void cNGCSyncMan::CheckAndSetBP() {
    const BOOL enabled = OSDisableInterrupts();
    GXFlush();
    void* readPosition = nullptr;
    void* writePosition = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPosition, &writePosition);
    enqueue(QItem{writePosition, copyXFB, mCurrentCPUBuffer});
    if (!mBPSet) {
        // The flag goes up before the breakpoint is armed: a graphics
        // processor already standing at that position calls back at once.
        mBPSet = true;
        GXEnableBreakPt(writePosition);
    }
    OSRestoreInterrupts(enabled);
}

void cNGCSyncMan::SyncAndFlip() {
    const BOOL enabled = OSDisableInterrupts();
    SetDepthModeForCopy();
    GXPixModeSync();
    const uint16_t token = mNewToken;
    mNewToken = static_cast<uint16_t>(mNewToken + 1);
    GXSetDrawSync(token);
    GXFlush();
    copyXFB = copyXFB == mXFB[0] ? mXFB[1] : mXFB[0];
    mCurrentCPUBuffer = (mCurrentCPUBuffer + 1) & 1;
    if (bFirstFrame) {
        VISetBlack(FALSE);
        VIFlush();
        bFirstFrame = false;
    }
    OSRestoreInterrupts(enabled);
}

void cNGCSyncMan::BPCallback() {
    if (queue_empty()) {
        // A breakpoint left over from before a reset: let the processor go.
        GXDisableBreakPt();
        mBPSet = false;
        return;
    }
    if (queue_front().xfb == dispXFB) {
        // The next copy would overwrite the picture on screen: hold the
        // processor here until that buffer has been flipped away. Only a flip
        // after this point releases it; one from before (which put this very
        // buffer on screen) must not.
        mBPWait = true;
        mBPGo = false;
        return;
    }
    SetNextBP();
}

void cNGCSyncMan::SetNextBP() {
    dequeue();
    if (queue_empty()) {
        mBPSet = false;
        GXDisableBreakPt();
    } else {
        GXEnableBreakPt(queue_front().fifoWritePosition);
    }
}

void cNGCSyncMan::VIPreCallback(uint32_t /*retraceCount*/) {
    VISetGamma(kGammaOne);
    VIFlush();
    const uint16_t token = GXReadDrawSync();
    if (token == static_cast<uint16_t>(mLastVCBToken + 1)) {
        mLastVCBToken = token;
        dispXFB = dispXFB == mXFB[0] ? mXFB[1] : mXFB[0];
        VISetNextFrameBuffer(dispXFB);
        VIFlush();
        mBPGo = true;
        mNumGPUFrame += 1;
        missCount = 0;
    } else if (bVICheckEnabled && !bFirstFrame) {
        missCount += 1;
    }
    if (missCount > kMaxMissedRetraces) {
        missCount = 0;
        mRestart = true;
    }
}

void cNGCSyncMan::VIPostCallback(uint32_t retraceCount) {
    if (mBPWait && mBPGo) {
        // Clear the hold first: releasing the processor may bring it to the
        // next breakpoint at once, which may hold it again.
        mBPWait = false;
        mBPGo = false;
        SetNextBP();
    }
    if (mVICallbackChain != nullptr) {
        mVICallbackChain(retraceCount);
    }
}

void cNGCSyncMan::DrawSyncCallback(uint16_t /*token*/) {
    mCPUBuffersInUseByGPU -= 1;
}

void cNGCSyncMan::queue_init() {
    mQueue.writeIndex = kQueueEmpty;
}

void cNGCSyncMan::enqueue(const QItem& item) {
    if (mQueue.writeIndex == kQueueEmpty) {
        mQueue.readIndex = 0;
        mQueue.writeIndex = 0;
    } else {
        mQueue.writeIndex = static_cast<uint16_t>((mQueue.writeIndex + 1) & 1);
        if (mQueue.writeIndex == mQueue.readIndex) {
            OSPanic("ngcsyncman", 358, "SyncMan - Queue overflow");
        }
    }
    mQueue.items[mQueue.writeIndex] = item;
}

cNGCSyncMan::QItem cNGCSyncMan::dequeue() {
    if (mQueue.writeIndex == kQueueEmpty) {
        OSPanic("ngcsyncman", 371, "SyncMan - Queue underflow");
    }
    const QItem item = mQueue.items[mQueue.readIndex];
    if (mQueue.readIndex == mQueue.writeIndex) {
        mQueue.writeIndex = kQueueEmpty;
    } else {
        mQueue.readIndex = static_cast<uint16_t>((mQueue.readIndex + 1) & 1);
    }
    return item;
}

const cNGCSyncMan::QItem& cNGCSyncMan::queue_front() {
    if (mQueue.writeIndex == kQueueEmpty) {
        OSPanic("ngcsyncman", 390, "SyncMan - Queue empty");
    }
    return mQueue.items[mQueue.readIndex];
}

bool cNGCSyncMan::queue_empty() {
    return mQueue.writeIndex == kQueueEmpty;
}
