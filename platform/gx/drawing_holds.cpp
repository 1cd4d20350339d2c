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
    // A run beside the CPU reads the changes: it finishes first, and the
    // FIFO's counts are then the processor's.
    SettleGpu();
    Context& c = Ctx();
    const uint32_t bit = uint32_t{1} << holder;
    const uint32_t holders = held ? (c.holdersAsked | bit) : (c.holdersAsked & ~bit);
    if (holders == c.holdersAsked) {
        return;
    }
    c.holdersAsked = holders;
    const uint64_t pending = c.fifoReady ? c.fifo.pending : 0;
    c.holdChanges.push_back({c.fifoConsumed + pending, holders});
    ReachDrawingHolds(c, c.fifoConsumed);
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
