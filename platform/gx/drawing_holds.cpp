// Whether the processor fills pixels: what the host asks for (drawing only
// the frames it shows) or what a holder keeps on. The host's ask follows
// the retraces; a hold follows the command stream, since what it keeps drawn
// (a frame the game grabs, a texture it draws once and shows for many
// frames) is known by the commands the game writes while holding, which the
// processor may consume well after the CPU has let go.

#include "gx/gx_context.h"
#include "gx/renderer.h"

namespace gx {
namespace {

// Changed on the thread that holds the virtual CPU, after settling any run
// beside it.
bool gDrawingAsked = true;

void Apply(const Context& c) {
    SetDrawingPixels(gDrawingAsked || c.holdersReached != 0);
}

}  // namespace

void SetDrawingAsked(bool drawing) {
    SettleGpu();
    gDrawingAsked = drawing;
    Apply(Ctx());
}

void SetDrawingHolder(uint32_t holder, bool held) {
    if (holder >= 32) {
        return;
    }
    Context& c = Ctx();
    const uint32_t bit = uint32_t{1} << holder;
    const uint32_t holders = held ? (c.holdersAsked | bit) : (c.holdersAsked & ~bit);
    if (holders == c.holdersAsked) {
        return;
    }
    c.holdersAsked = holders;
    // The FIFO's count of bytes written. A run beside the CPU keeps its own
    // counts until it lands, so these two are the CPU's to read meanwhile.
    const uint64_t at = c.fifoConsumed + (c.fifoReady ? c.fifo.pending : 0);
    if (c.inFlight) {
        // The run reads the queue, but consumes none of the bytes written
        // after it began, so it never reaches this change: the change waits
        // beside the queue until the run has landed, and the CPU goes on.
        c.holdChangesWaiting.push_back({at, holders});
        return;
    }
    c.holdChanges.push_back({at, holders});
    ReachDrawingHolds(c, c.fifoConsumed);
}

void QueueWaitingHoldChanges(Context& c) {
    c.holdChanges.insert(c.holdChanges.end(), c.holdChangesWaiting.begin(),
                         c.holdChangesWaiting.end());
    c.holdChangesWaiting.clear();
}

void ApplyDrawingHolds(Context& c, uint64_t consumed) {
    size_t reached = 0;
    while (reached < c.holdChanges.size() && c.holdChanges[reached].at <= consumed) {
        c.holdersReached = c.holdChanges[reached].holders;
        ++reached;
    }
    c.holdChanges.erase(c.holdChanges.begin(),
                        c.holdChanges.begin() + static_cast<std::ptrdiff_t>(reached));
    Apply(c);
}

}  // namespace gx
