// The animation pool's input: the queue the host fills between updates and
// the per-tick pass that turns it into clip events, button transitions and
// listener calls, plus the list of buttons drawn by the last render that
// the pass hit-tests against.

#include "ui/vex/VexInput.h"

#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

// Clip event bits the pass queues.
constexpr uint32_t kEventMouseMove = 0x08;
constexpr uint32_t kEventMouseDown = 0x10;
constexpr uint32_t kEventMouseUp = 0x20;
constexpr uint32_t kEventKeyDown = 0x40;
constexpr uint32_t kEventKeyUp = 0x80;
constexpr uint32_t kEventPress = 0x400;
constexpr uint32_t kEventRelease = 0x800;
constexpr uint32_t kEventReleaseOutside = 0x1000;
constexpr uint32_t kEventMouseWheel = 0x80000;

// Button condition bits (transitions between idle, over-up, over-down and
// out-down).
constexpr uint32_t kIdleToOverUp = 0x01;
constexpr uint32_t kOverUpToIdle = 0x02;
constexpr uint32_t kOverUpToOverDown = 0x04;
constexpr uint32_t kOverDownToOverUp = 0x08;
constexpr uint32_t kOverDownToOutDown = 0x10;
constexpr uint32_t kOutDownToOverDown = 0x20;
constexpr uint32_t kOutDownToIdle = 0x40;
// Bits 9 to 15 of a condition word hold a key code; 0x1A00 shifted right by 9 gives key 13.
constexpr uint32_t kKeyCodeMask = 0xFE00;

// Button states.
constexpr int32_t kStateUp = 1;
constexpr int32_t kStateOver = 2;
constexpr int32_t kStateDown = 4;
constexpr uint32_t kRecordHitArea = 8;

// Marks a drag limit as unset. It is compared exactly, so a real limit of -9999 would count as
// none.
constexpr float kNoLimit = -9999.0f;

// The holder's controller slots.
enum ControllerSlot { kRollOverSlot = 0, kRollOutSlot = 1, kPressSlot = 2, kReleaseSlot = 3 };

// Turns a button transition into clip event bits. Leaving and re-entering while held share the
// bits of a plain roll-out and roll-over.
uint32_t ConditionToEventBits(uint32_t condition) {
    uint32_t bits = 0;
    if ((condition & kIdleToOverUp) != 0)
        bits |= kVexEventRollOver;
    if ((condition & kOverUpToIdle) != 0)
        bits |= kVexEventRollOut;
    if ((condition & kOverUpToOverDown) != 0)
        bits |= kEventPress;
    if ((condition & kOverDownToOverUp) != 0)
        bits |= kEventRelease;
    if ((condition & kOverDownToOutDown) != 0)
        bits |= kVexEventRollOut;
    if ((condition & kOutDownToOverDown) != 0)
        bits |= kVexEventRollOver;
    if ((condition & kOutDownToIdle) != 0)
        bits |= kEventReleaseOutside;
    return bits;
}

struct HandlerRow {
    uint32_t bit;
    const char* name;
    // Goes into the state field of the input word that is queued with the handler.
    int32_t state;
};

// Handlers a button's own member table may hold, with the state their
// event word carries.
constexpr HandlerRow kButtonHandlers[] = {
    {0x800, "onRelease", 1},   {0x400, "onPress", 0},    {0x1000, "onReleaseOutside", 1},
    {0x2000, "onRollOver", 1}, {0x4000, "onRollOut", 1}, {0x8000, "onDragOver", 0},
    {0x10000, "onDragOut", 0},
};

struct ListenerRow {
    uint32_t bit;
    const char* name;
};

constexpr ListenerRow kListenerHandlers[] = {
    {0x80, "onKeyUp"},   {0x40, "onKeyDown"},   {0x10, "onMouseDown"},
    {0x20, "onMouseUp"}, {0x08, "onMouseMove"}, {0x80000, "onMouseWheel"},
};

int32_t ButtonState(const VexCIH* holder) {
    const auto* button = dynamic_cast<const VexCharacterButtonInst*>(holder->GetInstance());
    // A holder that is not a button gives 0, which equals none of the button states, so no state
    // comparison matches it.
    return button != nullptr ? button->state : 0;
}

bool IsLive(const VexCIH* holder) {
    return holder != nullptr && holder->getIsDefined();
}

// Replaces a counted holder slot.
void SetCounted(VexCIH*& slot, VexCIH* value) {
    // The new value is counted before the old one is dropped, so storing the value the slot
    // already holds cannot free it in between.
    if (value != nullptr) {
        value->AddRef();
    }
    VexDropCounted(slot);
    slot = value;
}

void SetCountedValue(VexValue*& slot, VexValue* value) {
    if (value != nullptr) {
        value->AddRef();
    }
    VexDropCounted(slot);
    slot = value;
}

void MatrixVecMult(const VexMatrix& m, float x, float y, float& outX, float& outY) {
    // With a = d = 2, b = c = 0, tx = 10 and ty = 0, the point (3, 4) becomes (16, 8).
    outX = m.tx + m.a * x + m.c * y;
    outY = m.ty + m.b * x + m.d * y;
}

// Crossing rule over each triangle of the hit region; any triangle that
// holds the point is a hit.
bool PointInHitRegion(const VexCharacter& button, const VexMatrix& m, int32_t px, int32_t py) {
    const float x = float(px);
    const float y = float(py);
    // Vertices are stored as x, y pairs and triangles as three vertex indices each; an incomplete
    // tail is cut off by the division.
    const size_t vertexCount = button.hitVertices.size() / 2;
    const size_t triangles = button.hitTriangles.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        float vx[3];
        float vy[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int16_t index = button.hitTriangles[t * 3 + size_t(k)];
            // One bad index discards the whole triangle, and the remaining triangles are still
            // tested.
            if (index < 0 || size_t(index) >= vertexCount) {
                valid = false;
                break;
            }
            MatrixVecMult(m, button.hitVertices[size_t(index) * 2],
                          button.hitVertices[size_t(index) * 2 + 1], vx[k], vy[k]);
        }
        if (!valid) {
            continue;
        }
        bool inside = false;
        for (int i = 0, j = 2; i < 3; j = i++) {
            // Each span takes in its lower end but not its upper one, so a corner shared by two
            // edges is not counted twice. A horizontal edge never spans, which keeps the division
            // below from having a zero divisor.
            const bool spans = (vy[i] <= y && y < vy[j]) || (vy[j] <= y && y < vy[i]);
            if (spans) {
                // For an edge from (0, 0) to (10, 10) and y = 4 the crossing lies at x = 4: a
                // point at x = 3 flips the flag, one at x = 5 does not. An odd number of flips
                // means inside.
                const float edgeX = vx[i] + (y - vy[i]) * (vx[j] - vx[i]) / (vy[j] - vy[i]);
                if (x < edgeX) {
                    inside = !inside;
                }
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

// Transforms the four corners and tests against the upright box around them, so under rotation the
// tested area is larger than the box itself. The comparisons are strict: a point on the border
// misses, and a box without width or height is never hit.
bool PointInTransformedBox(const VexRect& box, const VexMatrix& m, int32_t px, int32_t py) {
    const float xs[4] = {box.left, box.right, box.left, box.right};
    const float ys[4] = {box.top, box.top, box.bottom, box.bottom};
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        MatrixVecMult(m, xs[i], ys[i], x, y);
        if (i == 0 || x < left)
            left = x;
        if (i == 0 || x > right)
            right = x;
        if (i == 0 || y < top)
            top = y;
        if (i == 0 || y > bottom)
            bottom = y;
    }
    const float x = float(px);
    const float y = float(py);
    return x > left && x < right && y > top && y < bottom;
}

}  // namespace

// Packs a button word: tag 1 in bits 0-1, controller in bits 2-9, state in bits 10-16 and type in
// bits 17-31. Values too large for their field are cut by the masks. Type 13, state 1 and
// controller 0 give 1 + 1024 + 1703936 = 1704961.
uint32_t VexPackButtonInput(int32_t type, int32_t state, int32_t controller) {
    return 1u | ((uint32_t(controller) & 0xFFu) << 2) | ((uint32_t(state) & 0x7Fu) << 10) |
           ((uint32_t(type) & 0x7FFFu) << 17);
}

uint32_t VexPackPointerInput(int32_t x, int32_t y, int32_t controller) {
    // The word holds x in -1024 ... 1023 and y in 0 ... 2047; positions
    // beyond are clamped rather than wrapped.
    x = x < -1024 ? -1024 : (x > 1023 ? 1023 : x);
    y = y < 0 ? 0 : (y > 2047 ? 2047 : y);
    // The low two bits stay 0, which is how VexDecodeInput recognises a pointer word. Bits 21-30
    // take the low ten bits of x and bit 31 its sign: x = -5 is stored as 1019 with the sign bit
    // set, and decoding gives 1019 - 1024 = -5.
    uint32_t word = ((uint32_t(controller) & 0xFFu) << 2) | ((uint32_t(y) & 0x7FFu) << 10) |
                    ((uint32_t(x) & 0x3FFu) << 21);
    if (x < 0) {
        word |= 0x80000000u;
    }
    return word;
}

// Undoes both packers, choosing the layout by the low two bits. A pointer word has no room for a
// state or type, so the move values are filled in here; for a button word the coordinates are not
// set.
VexDecodedInput VexDecodeInput(uint32_t word) {
    VexDecodedInput in;
    in.controller = int32_t((word >> 2) & 0xFFu);
    if ((word & 3u) == 0u) {
        in.pointer = true;
        in.type = kVexInputPointerMove;
        in.state = kVexInputMove;
        in.y = int32_t((word >> 10) & 0x7FFu);
        in.x = int32_t((word >> 21) & 0x3FFu) - ((word & 0x80000000u) != 0 ? 1024 : 0);
    } else {
        in.state = int32_t((word >> 10) & 0x7Fu);
        // The shift is on an unsigned word, so the type comes back as 0 to 32767 and a negative
        // type does not survive packing.
        in.type = int32_t(word >> 17);
    }
    return in;
}

// ---------------------------------------------------------------------------
// Queueing.

bool VexAnimationPoolData::addInput(uint32_t word) {
    // The vector's size is the fixed capacity and mInputCount the part in use. A full queue
    // refuses the word, and the false result is the caller's only notice.
    if (mInputCount >= mInputQueue.size()) {
        return false;
    }
    // Repeats of one event within an update collapse into one.
    if (mInputCount > 0 && mInputQueue[mInputCount - 1] == word) {
        return false;
    }
    mInputQueue[mInputCount++] = word;
    // Only words that were accepted reach the recorder, so a recording holds neither collapsed
    // repeats nor refused words.
    if (mInputRecorder != nullptr) {
        mInputRecorder(word);
    }
    return true;
}

bool VexAnimationPoolData::addInput(int32_t type, int32_t state, int32_t controller) {
    return addInput(VexPackButtonInput(type, state, controller));
}

// The uint8_t third parameter is what separates this overload from the button one: a call with
// three plain ints queues a button word instead. The pointer index is turned into a controller
// number here.
bool VexAnimationPoolData::addInput(int32_t x, int32_t y, uint8_t pointer) {
    return addInput(VexPackPointerInput(x, y, int32_t(pointer) + kVexFirstPointerController));
}

bool VexAnimationPoolData::addAnalogInput(const VexAnalogStickInfo& info) {
    // The stick position does not fit in the word, so it is kept aside, one record per side, and
    // the newest report overwrites the last even when the queue then refuses the word.
    if (info.kind == kVexInputStickLeft || info.kind == kVexInputStickRight) {
        VexStickRecord& stick = mSticks[info.kind == kVexInputStickRight ? 1 : 0];
        stick.x = info.x;
        stick.y = info.y;
        stick.controller = info.controller;
    }
    // The state field is cleared again after packing. Successive reports from one stick and
    // controller therefore give equal words, which addInput collapses while the record keeps the
    // latest position.
    return addInput(VexPackButtonInput(info.kind, kVexInputPress, info.controller) &
                    ~(0x7Fu << 10));
}

// ---------------------------------------------------------------------------
// The tick's pass.

void VexAnimationPoolData::ProcessInputs() {
    // Dragging comes before any queued word is applied, so the clip follows the pointer position
    // known before this pass.
    dragMovieClip();
    // Words queued while the pass runs (a handler feeding input) wait for
    // the next tick; the copy keeps the walk inside what was there.
    const uint32_t count = mInputCount;
    mInputCount = 0;
    std::vector<uint32_t> words(mInputQueue.begin(), mInputQueue.begin() + count);
    for (uint32_t word : words) {
        ProcessVexInput(word, true);
    }
}

// Applies one word. The pointer position is stored first because the hit tests read it, and
// ProcessInputSet runs before the listeners because they look at the clip it records under the
// pointer.
void VexAnimationPoolData::ProcessVexInput(uint32_t word, bool hitTest) {
    const VexDecodedInput in = VexDecodeInput(word);
    // Button words carry no position, so a press is tested at the place the last pointer word
    // left.
    if (in.pointer && VexIsPointerController(in.controller)) {
        VexPointerState& pointer = mPointers[in.controller - kVexFirstPointerController];
        pointer.x = in.x;
        pointer.y = in.y;
    }
    ProcessInputSet(in, word, hitTest);
    ProcessListenerEvents(in, word);
}

// Offers one input to the clips in the event set, then to the key conditions of buttons. For a
// pointer it also picks the clip under it and hands over to ProcessDPDState and
// ProcessButtonState.
void VexAnimationPoolData::ProcessInputSet(const VexDecodedInput& in, uint32_t word, bool hitTest) {
    const bool pointer = VexIsPointerController(in.controller);
    // For other controllers the 0 is only a placeholder, since the pointer slots are not touched
    // for them.
    const int p = pointer ? in.controller - kVexFirstPointerController : 0;
    const bool buttonWord = (word & 3u) == 1u;
    const bool analog = in.type == kVexInputStickLeft || in.type == kVexInputStickRight;
    bool keyTaken = false;
    bool pressedNote = false;
    bool releasedNote = false;
    bool noted = false;
    VexCIH* candidate = nullptr;

    // A snapshot with references: events run now (none of these do, but a
    // clip may leave the set while the pass walks it).
    std::vector<VexCIH*> clips;
    clips.reserve(mClipEventSet.Count());
    uint32_t seen = 0;
    for (VexValue* slot : mClipEventSet.Slots()) {
        // The slots may have gaps, so the walk counts occupied ones and stops once it has seen
        // them all.
        if (seen == mClipEventSet.Count()) {
            break;
        }
        if (slot == nullptr) {
            continue;
        }
        ++seen;
        slot->AddRef();
        clips.push_back(static_cast<VexCIH*>(slot));
    }
    for (VexCIH* clip : clips) {
        if (!IsLive(clip) || isInputMasked(clip)) {
            continue;
        }
        if (!pointer) {
            if (in.state == kVexInputRelease && buttonWord) {
                clip->queueClipEvents(kEventKeyUp, word, false);
            } else if (in.state == kVexInputPress) {
                clip->queueClipEvents(kEventKeyDown, word, false);
                // Key presses are offered clip by clip until one call returns true. That also
                // turns off the button key conditions further down, while key-down events still go
                // to the remaining clips.
                if (!analog && buttonWord && !keyTaken) {
                    keyTaken = clip->queueClipEvents(kVexEventKeyPress, word, true);
                }
            }
            continue;
        }
        if (hitTest && clip->isVisiable() && clip->HasMouseEvent() && _pointHits(clip, p)) {
            if (candidate == nullptr ||
                !(candidate->isParent(clip) || candidate->checkIfHigher(clip))) {
                // The first clip hit becomes the candidate. A later one replaces it unless
                // isParent or checkIfHigher answers true for the current candidate against it, so
                // one clip at most is left.
                candidate = clip;
            }
        }
        if (in.state == kVexInputPress) {
            clip->queueClipEvents(kEventMouseDown, word, true);
            // The state is the same for the whole walk, so the first clip to get this far settles
            // the note. If no live, unmasked clip is found, neither note is set and
            // ProcessDPDState handles the word like a move.
            if (!noted) {
                pressedNote = true;
            }
        } else if (in.state == kVexInputRelease) {
            clip->queueClipEvents(kEventMouseUp, word, true);
            if (!noted) {
                releasedNote = true;
            }
        } else if (in.state == kVexInputMove && clip->getVtblIndex() != kVexKindEditTextInstance) {
            // Edit text instances get no move events, though they do get press and release.
            clip->queueClipEvents(kEventMouseMove, word, true);
        }
        noted = true;
    }

    // Key-press conditions of buttons, unless a clip took the key.
    if (in.state == kVexInputPress && mButtonSet.Count() > 0 && !keyTaken) {
        bool done = false;
        for (VexValue* slot : mButtonSet.Slots()) {
            if (done) {
                break;
            }
            auto* button = static_cast<VexCIH*>(slot);
            if (!IsLive(button) || isInputMasked(button) || button->GetInstance() == nullptr) {
                continue;
            }
            const VexCharacter* character = button->GetInstance()->character;
            if (character == nullptr) {
                continue;
            }
            for (const VexButtonCondition& condition : character->conditions) {
                // Key 13 matches a condition of 0x1A00. The test for an empty key field is needed
                // because an input of type 0 would otherwise match each condition that has no key.
                if (int32_t((condition.conditions & kKeyCodeMask) >> 9) != in.type ||
                    (condition.conditions & kKeyCodeMask) == 0) {
                    continue;
                }
                if (const unsigned char* block = condition.stream.Block()) {
                    mActionQueue.AddActionBack(block, button->GetParent(), gNullInput);
                }
                // The first matching condition ends the search over all buttons, even when its
                // stream has no block to queue.
                done = true;
                break;
            }
        }
    }

    if (pointer && hitTest) {
        // The slot takes its own reference before the snapshot below is released, so the candidate
        // stays valid. Without a hit the slot is emptied.
        SetCountedValue(mClipUnderPointer[p], candidate);
    }
    for (VexCIH* clip : clips) {
        clip->Release();
    }
    if (pointer) {
        ProcessDPDState(p, in.controller, pressedNote, releasedNote);
        ProcessButtonState(p, in.controller, in.state);
    }
}

// Sends roll-over, roll-out, press and release events to the clips under one pointer, working from
// the clip that ProcessInputSet stored. Without a press or release it handles only rolling.
void VexAnimationPoolData::ProcessDPDState(int p, int32_t c, bool pressed, bool released) {
    VexPointerState& ptr = mPointers[p];
    VexValue* underValue = mClipUnderPointer[p];
    VexCIH* under = (underValue != nullptr && underValue->isCIH(false))
                        ? static_cast<VexCIH*>(underValue)
                        : nullptr;
    if (!pressed && !released) {
        if (under != nullptr && under != ptr.rolledOver) {
            // The old clip hears of the roll-out before the new one hears of the roll-over.
            if (IsLive(ptr.rolledOver)) {
                ptr.rolledOver->queueClipEvents(kVexEventRollOut, VexPackButtonInput(0, 1, c),
                                                true);
                ptr.rolledOver->controllers[kRollOutSlot] = c;
            }
            SetCounted(ptr.rolledOver, under);
            under->queueClipEvents(kVexEventRollOver, VexPackButtonInput(0, 1, c), true);
            under->controllers[kRollOverSlot] = c;
        } else if (IsLive(ptr.rolledOver) && ptr.rolledOver != under &&
                   !_pointHits(ptr.rolledOver, p)) {
            // Reached when the pointer has left the clip's bounds and no other clip has taken its
            // place. While the bounds are still hit, the clip stays rolled over.
            ptr.rolledOver->queueClipEvents(kVexEventRollOut, VexPackButtonInput(0, 1, c), true);
            ptr.rolledOver->controllers[kRollOutSlot] = c;
            SetCounted(ptr.rolledOver, nullptr);
        }
        return;
    }
    if (pressed) {
        // A clip that another controller already holds ignores this press, so one controller owns
        // it until release.
        if (under != nullptr && under->controllers[kPressSlot] == kVexNoController) {
            under->queueClipEvents(kEventPress, VexPackButtonInput(0, 0, c), true);
            under->controllers[kPressSlot] = c;
            under->controllers[kReleaseSlot] = kVexNoController;
            SetCounted(ptr.pressed, under);
        }
        return;
    }
    if (!IsLive(ptr.pressed)) {
        // The pressed clip went away during the hold, so only the reference is dropped and no
        // release event is sent.
        SetCounted(ptr.pressed, nullptr);
        return;
    }
    VexCIH* pressedClip = ptr.pressed;
    bool inside = false;
    if (ptr.dragged == nullptr) {
        // Without a drag, the release counts as inside only if the pointer is in the clip's bounds
        // and that clip is also the one picked under it. During a drag the position does not
        // matter: the dragged clip must be the pressed one.
        inside = _pointHits(pressedClip, p) && under == pressedClip;
    } else {
        inside = ptr.dragged == pressedClip;
    }
    pressedClip->queueClipEvents(inside ? kEventRelease : kEventReleaseOutside,
                                 VexPackButtonInput(0, 1, c), true);
    pressedClip->controllers[kPressSlot] = kVexNoController;
    pressedClip->controllers[kReleaseSlot] = c;
    // Dropped last, because this reference is what keeps pressedClip alive through the lines
    // above.
    SetCounted(ptr.pressed, nullptr);
}

// Runs the button state machine for one pointer. `hovered` is the button rolled onto, `active` the
// one being held, and `pressOutside` records a press that took no button. The press or release is
// settled first, and then the result is compared with the button now hit.
void VexAnimationPoolData::ProcessButtonState(int p, int32_t c, int32_t state) {
    VexPointerState& ptr = mPointers[p];
    VexCIH* hit = _getButton(ptr.x, ptr.y);
    if (hit != nullptr && isInputMasked(hit)) {
        hit = nullptr;
    }
    if (hit != nullptr) {
        // Button actions run scripts before this method ends, so the hit button needs a reference
        // of its own.
        hit->AddRef();
    }
    if (state == kVexInputRelease && (ptr.active != nullptr || ptr.pressOutside)) {
        if (ptr.pressOutside) {
            // The press took no button, so there is none to release. Clearing the flag lets the
            // last branch of this same call roll onto a button under the pointer.
            ptr.pressOutside = false;
        } else {
            VexCIH* active = ptr.active;
            active->controllers[kPressSlot] = kVexNoController;
            active->controllers[kReleaseSlot] = c;
            SetCounted(ptr.active, nullptr);
            if (IsLive(ptr.hovered)) {
                // The hovered button was left while held: over means the
                // pointer is back on it.
                if (ButtonState(ptr.hovered) == kStateOver) {
                    // A held button stands in kStateOver after the drag-out branch below, so this
                    // release happened outside it and the button returns to up. In kStateDown the
                    // pointer was still on it, and it goes to over.
                    ptr.hovered->gotoState(kStateUp);
                    _doButtonActions(ptr.hovered, kOutDownToIdle, c);
                } else {
                    ptr.hovered->gotoState(kStateOver);
                    _doButtonActions(ptr.hovered, kOverDownToOverUp, c);
                }
            }
        }
    } else if (state == kVexInputPress && ptr.active == nullptr && !ptr.pressOutside) {
        // The press goes to the button hovered since an earlier word, not to the hit found above.
        // With nothing live hovered, or with a button that another controller holds, it counts as
        // a press outside.
        if (IsLive(ptr.hovered) && ptr.hovered->controllers[kPressSlot] == kVexNoController) {
            SetCounted(ptr.active, ptr.hovered);
            ptr.hovered->controllers[kPressSlot] = c;
            ptr.hovered->controllers[kReleaseSlot] = kVexNoController;
            ptr.hovered->gotoState(kStateDown);
            _doButtonActions(ptr.hovered, kOverUpToOverDown, c);
        } else {
            ptr.pressOutside = true;
        }
    }
    // Read again here because the branches above may just have started or ended a hold.
    const bool activeSet = ptr.active != nullptr || ptr.pressOutside;
    if (activeSet && IsLive(ptr.hovered)) {
        // While a press lasts, the hovered button is not exchanged; it only switches state.
        // Dragging off moves it from down to over with kOverDownToOutDown, and coming back moves
        // it to down again with kOutDownToOverDown.
        if (hit == ptr.hovered && ButtonState(ptr.hovered) == kStateOver) {
            ptr.hovered->gotoState(kStateDown);
            _doButtonActions(ptr.hovered, kOutDownToOverDown, c);
        } else if (hit != ptr.hovered && ButtonState(ptr.hovered) == kStateDown) {
            ptr.hovered->gotoState(kStateOver);
            _doButtonActions(ptr.hovered, kOverDownToOutDown, c);
        }
    } else if (!activeSet && hit != ptr.hovered) {
        if (IsLive(ptr.hovered)) {
            ptr.hovered->controllers[kRollOutSlot] = c;
            VexCIH* left = ptr.hovered;
            // The actions below can run scripts that clear ptr.hovered, so the button being left
            // is held separately until it is finished with.
            left->AddRef();
            left->gotoState(kStateUp);
            _doButtonActions(left, kOverUpToIdle, c);
            left->Release();
        }
        // A null hit empties the slot. The new button is stored before its roll-over actions run,
        // so scripts started by them already find it as the hovered one.
        SetCounted(ptr.hovered, hit);
        if (IsLive(hit)) {
            hit->controllers[kRollOverSlot] = c;
            hit->gotoState(kStateOver);
            _doButtonActions(hit, kIdleToOverUp, c);
        }
    }
    if (hit != nullptr) {
        hit->Release();
    }
}

// Carries out one transition of a button: queues the matching condition actions, then the handlers
// from its member table, starts the sound and runs the queue. `condition` must be a single bit,
// since the sound choice compares it for equality.
void VexAnimationPoolData::_doButtonActions(VexCIH* button, uint32_t condition,
                                            int32_t controller) {
    if (button == nullptr || button->GetInstance() == nullptr) {
        return;
    }
    const VexCharacter* character = button->GetInstance()->character;
    if (character != nullptr) {
        // Button actions run in the timeline that holds the button.
        for (const VexButtonCondition& entry : character->conditions) {
            if ((entry.conditions & condition) == 0) {
                continue;
            }
            if (const unsigned char* block = entry.stream.Block()) {
                mActionQueue.AddActionBack(block, button->GetParent(), gNullInput);
            }
        }
    }
    const uint32_t bits = ConditionToEventBits(condition);
    VexNativeHash* own = button->getNativeHash();
    // The hash's event flags are checked first, so names are looked up only when a handler for
    // this event may exist.
    if (own != nullptr && (own->GetEventFlags() & bits) != 0) {
        for (const HandlerRow& row : kButtonHandlers) {
            if ((row.bit & bits) == 0) {
                continue;
            }
            const JXStringC name(row.name);
            VexValue* handler = own->Lookup(&name);
            if (handler != nullptr && handler->getIsDefined()) {
                // Handlers are put in at the front of the queue, while the condition actions above
                // went to the back.
                mActionQueue.AddFunctionFront(button, handler, 0,
                                              VexPackButtonInput(0, row.state, controller));
            }
        }
    }
    if (character != nullptr && character->hasSounds && gVexFuncs.StartSound != nullptr) {
        // The numbers follow the sound block's order of idle, over, down and up. Transitions made
        // by dragging while held match none of them and stay silent.
        int sound = -1;
        if (condition == kOverUpToIdle)
            sound = 0;
        if (condition == kIdleToOverUp)
            sound = 1;
        if (condition == kOverUpToOverDown)
            sound = 2;
        if (condition == kOverDownToOverUp)
            sound = 3;
        if (sound >= 0 && character->sounds[sound] != nullptr &&
            character->sounds[sound]->hostHandle != nullptr) {
            gVexFuncs.StartSound(character->sounds[sound]->hostHandle, nullptr);
        }
    }
    // The queue runs now and is not left for later, so scripts may drop or change holders before
    // this returns. A caller that goes on using a button needs its own reference.
    mActionQueue.runActions();
}

// Passes an input to the registered listeners. Pointer presses, releases and wheel turns go to the
// pointer listeners, other presses and releases go to the key listeners, and moves go to neither.
void VexAnimationPoolData::ProcessListenerEvents(const VexDecodedInput& in, uint32_t word) {
    const bool pointer = VexIsPointerController(in.controller);
    const bool wheel = in.state == kVexInputWheelUp || in.state == kVexInputWheelDown;
    // Type 0 marks the pointer's own button. A press of any other type from a pointer controller
    // goes to the key listeners.
    const bool pointerButton =
        in.type == 0 && (in.state == kVexInputPress || in.state == kVexInputRelease);
    auto snapshot = [](const VexValueSet& set) {
        std::vector<VexValue*> values;
        for (VexValue* slot : set.Slots()) {
            if (slot != nullptr) {
                // Each listener is counted while the copy is in use, so a change to the set during
                // the walk cannot free one still to come.
                slot->AddRef();
                values.push_back(slot);
            }
        }
        return values;
    };
    if (pointer && (pointerButton || wheel)) {
        std::vector<VexValue*> listeners = snapshot(mPointerListeners);
        const int p = in.controller - kVexFirstPointerController;
        for (VexValue* listener : listeners) {
            if (in.state == kVexInputPress) {
                AddListenerToQueue(listener, kEventMouseDown, word);
            } else if (in.state == kVexInputRelease) {
                AddListenerToQueue(listener, kEventMouseUp, word);
            } else if (listener->getIsDefined() &&
                       listener->getVtblIndex() == kVexKindEditTextInstance &&
                       listener == mClipUnderPointer[p]) {
                // The wheel scrolls the field under the pointer directly.
                const JXStringC scroll("scroll");
                // The type of a wheel word is the amount to scroll: type 3 gives -3 for wheel down
                // and 3 for wheel up. This field gets no onMouseWheel call, while other listeners
                // do.
                listener->objectMemberSet(
                    listener, &scroll,
                    VexInteger::Create(in.state == kVexInputWheelDown ? -in.type : in.type));
            } else {
                AddListenerToQueue(listener, kEventMouseWheel, word);
            }
        }
        for (VexValue* listener : listeners) {
            listener->Release();
        }
        return;
    }
    if (in.state != kVexInputPress && in.state != kVexInputRelease) {
        return;
    }
    std::vector<VexValue*> listeners = snapshot(mKeyListeners);
    for (VexValue* listener : listeners) {
        AddListenerToQueue(listener, in.state == kVexInputRelease ? kEventKeyUp : kEventKeyDown,
                           word);
    }
    for (VexValue* listener : listeners) {
        listener->Release();
    }
}

// Queues the listener's handler for the given event bits. Undefined listeners are skipped, as are
// clips whose HasEvent denies the event; other objects are judged by the handler lookup alone.
void VexAnimationPoolData::AddListenerToQueue(VexValue* listener, uint32_t bits, uint32_t word) {
    if (listener == nullptr || listener->isUndefined()) {
        return;
    }
    if (listener->isCIH(false) && !static_cast<VexCIH*>(listener)->HasEvent(bits)) {
        return;
    }
    for (const ListenerRow& row : kListenerHandlers) {
        if ((row.bit & bits) == 0) {
            continue;
        }
        const JXStringC name(row.name);
        VexValue* handler = listener->findChild(&name, listener);
        // Only script functions go further, because the cast below relies on it; a native function
        // under the same name is passed over.
        if (handler == nullptr || !handler->getIsDefined() || !handler->isScriptFunction()) {
            continue;
        }
        auto* function = static_cast<VexScriptFunctionBase*>(handler);
        VexValue* called = function;
        if (function->GetDefiningClip() != listener) {
            // Run in the listener's scope: a copy bound to it.
            if (VexScriptFunctionBase* copy = function->Duplicate(listener)) {
                called = copy;
            }
        }
        mActionQueue.AddFunctionBack(listener, called, function->GetNumArguments(), word);
    }
}

void VexAnimationPoolData::dragMovieClip() {
    for (VexPointerState& ptr : mPointers) {
        if (!IsLive(ptr.dragged)) {
            continue;
        }
        // The offset keeps the grab point under the pointer: pointer x 120 with offset 20 puts the
        // clip at 100, and a right limit of 80 then pulls it back to 80.
        float x = float(ptr.x) - ptr.dragOffsetX;
        float y = float(ptr.y) - ptr.dragOffsetY;
        // Each limit works on its own. The right and bottom ones are applied last, so they win if
        // a pair is crossed.
        if (ptr.dragLeft != kNoLimit && x < ptr.dragLeft)
            x = ptr.dragLeft;
        if (ptr.dragRight != kNoLimit && x > ptr.dragRight)
            x = ptr.dragRight;
        if (ptr.dragTop != kNoLimit && y < ptr.dragTop)
            y = ptr.dragTop;
        if (ptr.dragBottom != kNoLimit && y > ptr.dragBottom)
            y = ptr.dragBottom;
        ptr.dragged->setProceduralProperty(0, x, true);
        ptr.dragged->setProceduralProperty(1, y, true);
    }
}

// ---------------------------------------------------------------------------
// Hit tests and the rendered-button list.

bool VexAnimationPoolData::_pointHits(VexCIH* clip, int p) const {
    // Tests the clip's global bounding rectangle, not its outline. Points on the border count as
    // hits, unlike in PointInTransformedBox.
    VexRect bounds;
    clip->getGlobalBoundingRect(bounds);
    const float x = float(mPointers[p].x);
    const float y = float(mPointers[p].y);
    return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
}

VexCIH* VexAnimationPoolData::_getButton(int32_t x, int32_t y) const {
    // Walks from the last appended button back to the first, so the one added latest wins where
    // several overlap. An empty list falls straight through to null.
    for (size_t i = mRenderedButtons.size(); i-- > 0;) {
        const VexRenderedButton& entry = mRenderedButtons[i];
        VexCIH* button = entry.button;
        if (!IsLive(button) || button->GetInstance() == nullptr) {
            continue;
        }
        const VexCharacter* character = button->GetInstance()->character;
        if (character == nullptr) {
            continue;
        }
        for (const VexButtonRecord& record : character->records) {
            // Only records flagged as hit area count, so a button may be hit where nothing is
            // drawn.
            if ((record.states & kRecordHitArea) == 0 || record.character == nullptr) {
                continue;
            }
            VexMatrix combined;
            multMatrix(entry.matrix, record.matrix, combined);
            // For a shape the test uses the hit triangles stored with the button, not the shape's
            // own bounds; the shape record supplies the matrix. Edit text is tested by its box,
            // and other record kinds are never hit.
            if (record.character->kind == kVexCharacterShape &&
                PointInHitRegion(*character, combined, x, y)) {
                return button;
            }
            if (record.character->kind == kVexCharacterEditText &&
                PointInTransformedBox(record.character->bounds, combined, x, y)) {
                return button;
            }
        }
    }
    return nullptr;
}

void VexAnimationPoolData::clearBIL() {
    for (VexRenderedButton& entry : mRenderedButtons) {
        // The entries hold plain pointers, so clearing the vector alone would leave the references
        // counted.
        VexDropCounted(entry.button);
    }
    mRenderedButtons.clear();
}

void VexAnimationPoolData::appendButtonToBIL(VexCIH* button, const VexMatrix& matrix) {
    // Once the list is full, further buttons are left out without notice, and _getButton cannot
    // find them.
    if (button == nullptr || mRenderedButtons.size() >= mRenderedButtonCapacity) {
        return;
    }
    button->AddRef();
    mRenderedButtons.push_back({button, matrix});
}

void VexAnimationPoolData::removeFromBIL(VexCIH* button) {
    // Going backwards means an erase moves only entries already checked. The walk does not stop at
    // the first match because a button can be listed more than once.
    for (size_t i = mRenderedButtons.size(); i-- > 0;) {
        if (mRenderedButtons[i].button == button) {
            VexDropCounted(mRenderedButtons[i].button);
            mRenderedButtons.erase(mRenderedButtons.begin() + std::ptrdiff_t(i));
        }
    }
}

void VexAnimationPoolData::SetInputMask(VexCIH* clip) {
    // Passing null lifts the mask, and input then reaches all clips again.
    SetCounted(mInputMask, clip);
}

bool VexAnimationPoolData::isInputMasked(const VexCIH* clip) const {
    if (mInputMask == nullptr) {
        return false;
    }
    // Only the mask clip and the clips below it get input. The climb through the parents ends at
    // null for any other clip, which is then masked.
    for (const VexCIH* up = clip; up != nullptr; up = up->GetParent()) {
        if (up == mInputMask) {
            return false;
        }
    }
    return true;
}

// Drops the references that the pointer states, the clip-under-pointer slots and the
// rendered-button list hold on this clip, so later input no longer refers to it.
void VexAnimationPoolData::ForgetInputHolder(VexCIH* clip) {
    for (VexPointerState& ptr : mPointers) {
        for (VexCIH** slot :
             {&ptr.dragged, &ptr.pressed, &ptr.rolledOver, &ptr.hovered, &ptr.active}) {
            if (*slot == clip) {
                VexDropCounted(*slot);
            }
        }
    }
    for (VexValue*& slot : mClipUnderPointer) {
        if (slot == clip) {
            VexDropCounted(slot);
        }
    }
    removeFromBIL(clip);
}

// Lets go of the holders the input code has counted and discards words not yet processed. The
// pointer positions and the stick records keep their values.
void VexAnimationPoolData::ReleaseInputState() {
    clearBIL();
    for (VexPointerState& ptr : mPointers) {
        for (VexCIH** slot :
             {&ptr.dragged, &ptr.pressed, &ptr.rolledOver, &ptr.hovered, &ptr.active}) {
            VexDropCounted(*slot);
        }
        ptr.pressOutside = false;
    }
    for (VexValue*& slot : mClipUnderPointer) {
        VexDropCounted(slot);
    }
    VexDropCounted(mInputMask);
    mInputCount = 0;
}

// Reports holders kept by the input state to the collector's marker, so that a clip referred to
// from here is not swept. Empty slots need no check, since Visit ignores null.
void VexAnimationPoolData::RegisterInputReferences(VexGCMarker& marker) {
    for (const VexPointerState& ptr : mPointers) {
        marker.Visit(ptr.dragged);
        marker.Visit(ptr.pressed);
        marker.Visit(ptr.rolledOver);
        marker.Visit(ptr.hovered);
        marker.Visit(ptr.active);
    }
    marker.Visit(mInputMask);
    for (const VexRenderedButton& entry : mRenderedButtons) {
        marker.Visit(entry.button);
    }
}
