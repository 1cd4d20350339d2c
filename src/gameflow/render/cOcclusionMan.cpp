/*
 * Keeps a linked list of curtains and picks the few that matter for a view. updateView() passes
 * each curtain through a box test, a clip test and a side test, keeps the nearest as candidates,
 * sorts them, and copies the planes of the first ones into m_activePlanes with a bit each in
 * m_activeMask. Curtains decoded from chunk bytes belong to the manager, which deletes them; those
 * handed in as records stay the caller's and must live as long as they are in the list, since even
 * the destructor reads their links.
 */
#include "gameflow/render/cOcclusionMan.h"

#include <bit>
#include <cstdlib>

#include "core/files/ByteOrder.h"
#include "gameflow/render/game_renderer.h"

namespace {

float F32(const uint8_t* bytes, uint32_t offset) {
    return std::bit_cast<float>(JX::Endian::big_get(bytes + offset, 4));
}

t4Vector Vector4At(const uint8_t* bytes, uint32_t offset) {
    return t4Vector(F32(bytes, offset), F32(bytes, offset + 4), F32(bytes, offset + 8),
                    F32(bytes, offset + 12));
}

t4Vector Point3At(const uint8_t* bytes, uint32_t offset) {
    return t4Vector(F32(bytes, offset), F32(bytes, offset + 4), F32(bytes, offset + 8), 1.0f);
}

// Boxes that only touch count as overlapping.
bool Overlap(const tBoundBox& a, const tBoundBox& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

constexpr uint32_t kBoxMinOffset = 160;
constexpr uint32_t kBoxMaxOffset = 172;
// The box maximum is the last thing read: 172 plus three 4-byte floats ends at 184, so a record
// shorter than kSize can still decode.
constexpr uint32_t kBytesRead = 184;

}  // namespace

// Positive means in front of the plane. p.w is not read. updateView() uses just the sign, so the
// plane need not have unit length there.
float PlaneDistance(const t4Vector& plane, const t4Vector& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

bool tVisCurtainRecord::Decode(const uint8_t* bytes, uint32_t size, tVisCurtainRecord& out) {
    if (bytes == nullptr || size < kBytesRead) {
        return false;
    }
    // This clears the links and the owned flag as well, so `out` must not be in a list at the
    // time.
    out = tVisCurtainRecord{};
    out.reference = Vector4At(bytes, 0);
    for (int k = 0; k < 4; ++k) {
        out.corners[k] = Vector4At(bytes, 16 + 16 * k);
        out.edges[k] = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    }
    out.plane = Vector4At(bytes, 80);
    out.box.min = Point3At(bytes, kBoxMinOffset);
    out.box.max = Point3At(bytes, kBoxMaxOffset);
    // The address serves as the key by which the chunk form of remove finds the curtain again.
    out.chunkBytes = bytes;
    return true;
}

cOcclusionMan::~cOcclusionMan() {
    tVisCurtainRecord* curtain = m_head;
    while (curtain != nullptr) {
        // Read before the delete, which takes the link with it.
        tVisCurtainRecord* next = curtain->next;
        if (curtain->owned) {
            delete curtain;
        }
        curtain = next;
    }
}

// The curtain must not be in the list already: linking it a second time would close the list into
// a loop.
void cOcclusionMan::addVisCurtain(tVisCurtainRecord* curtain) {
    if (curtain == nullptr) {
        return;
    }
    curtain->next = m_head;
    curtain->previous = nullptr;
    if (m_head != nullptr) {
        m_head->previous = curtain;
    }
    m_head = curtain;
    ++m_count;
}

void cOcclusionMan::removeVisCurtain(tVisCurtainRecord* curtain) {
    tVisCurtainRecord* held = m_head;
    // The list is searched before any link is touched, so a curtain that is not held is compared
    // by address and never read.
    while (held != nullptr && held != curtain) {
        held = held->next;
    }
    if (held == nullptr) {
        return;
    }
    if (held->previous != nullptr) {
        held->previous->next = held->next;
    } else {
        m_head = held->next;
    }
    if (held->next != nullptr) {
        held->next->previous = held->previous;
    }
    held->next = nullptr;
    held->previous = nullptr;
    --m_count;
    // The candidates of the last view may name it: they are rebuilt before
    // they are read again, but none may point at a freed curtain meanwhile.
    for (int i = 0; i < m_numCandidates; ++i) {
        if (m_candidates[i].curtain == held) {
            // The whole selection goes, not one entry, so the counts and the mask stay in step; no
            // curtain is active until the next updateView().
            m_numCandidates = 0;
            m_numActive = 0;
            m_activeMask = 0;
            break;
        }
    }
}

void cOcclusionMan::addVisCurtain(const uint8_t* record, uint32_t size) {
    auto* curtain = new tVisCurtainRecord();
    if (!tVisCurtainRecord::Decode(record, size, *curtain)) {
        delete curtain;
        return;
    }
    curtain->owned = true;
    addVisCurtain(curtain);
}

void cOcclusionMan::removeVisCurtain(const uint8_t* record) {
    for (tVisCurtainRecord* curtain = m_head; curtain != nullptr; curtain = curtain->next) {
        // The owned test keeps a caller's record from being deleted here. The loop has to end
        // after the delete, as its next step would read the freed curtain.
        if (curtain->owned && curtain->chunkBytes == record) {
            removeVisCurtain(curtain);
            delete curtain;
            return;
        }
    }
}

void cOcclusionMan::updateView(const tBoundBox* frustumBox) {
    // Without a box the selection of the last view stays as it was.
    if (frustumBox == nullptr) {
        return;
    }
    iGameRenderer& renderer = GameRenderer();
    updateView(*frustumBox, renderer.EyePosition(), renderer.NetMatrix());
}

void cOcclusionMan::updateView(const tBoundBox& frustumBox, const t4Vector& eye,
                               const t4Matrix& netMatrix) {
    m_numCandidates = 0;
    m_numActive = 0;
    m_activeMask = 0;
    iGameRenderer& renderer = GameRenderer();
    const t4Vector eyePoint(eye.x, eye.y, eye.z, 1.0f);
    for (tVisCurtainRecord* curtain = m_head; curtain != nullptr; curtain = curtain->next) {
        if (!Overlap(curtain->box, frustumBox)) {
            continue;
        }
        // A result of 1 drops the curtain; the 2 that the renderer gives without a graphics
        // manager keeps it.
        if (renderer.ClipBoundBox(curtain->box.min, curtain->box.max, netMatrix) == 1) {
            continue;
        }
        if (PlaneDistance(curtain->plane, eyePoint) > 0.0f) {
            continue;  // the eye is in front of the curtain
        }
        const float dx = curtain->reference.x - eye.x;
        const float dy = curtain->reference.y - eye.y;
        const float dz = curtain->reference.z - eye.z;
        // Left squared, as it is only compared: an offset of (3, 4, 0) gives 25, and the order is
        // the same as with the root.
        const float distance = dx * dx + dy * dy + dz * dz;
        if (m_numCandidates < kMaxCandidates) {
            m_candidates[m_numCandidates++] = {curtain, distance};
            continue;
        }
        // A full list keeps the nearest: the farthest gives way.
        int farthest = 0;
        for (int i = 1; i < kMaxCandidates; ++i) {
            if (m_candidates[i].distance > m_candidates[farthest].distance) {
                farthest = i;
            }
        }
        // On a tie the candidate already held stays.
        if (distance < m_candidates[farthest].distance) {
            m_candidates[farthest] = {curtain, distance};
        }
    }
    // The sort has to come before the cut to kMaxActive, because the candidates stand in list
    // order until then.
    std::qsort(m_candidates, static_cast<size_t>(m_numCandidates), sizeof(tCandidate),
               &cOcclusionMan::_VisSortFunc);
    m_numActive = m_numCandidates < kMaxActive ? m_numCandidates : kMaxActive;
    for (int i = 0; i < m_numActive; ++i) {
        tVisCurtainRecord* curtain = m_candidates[i].curtain;
        updateVisPlane(eyePoint, curtain);
        // Bit i stands for m_activePlanes[i], so three active curtains give a mask of 7.
        m_activeMask |= 1u << i;
        m_activePlanes[i].m_front = curtain->plane;
        for (int k = 0; k < 4; ++k) {
            m_activePlanes[i].m_sides[k] = curtain->edges[k];
        }
    }
}

// Compares instead of returning the difference, which as an int would turn 0.25 into 0 and call
// the two equal.
int cOcclusionMan::_VisSortFunc(const void* a, const void* b) {
    const float da = static_cast<const tCandidate*>(a)->distance;
    const float db = static_cast<const tCandidate*>(b)->distance;
    if (da < db) {
        return -1;
    }
    return da > db ? 1 : 0;
}

// Builds a plane for each side of the curtain from the eye and two neighbouring corners. The
// results depend on the eye, so they have to be rebuilt for each view before they are copied out.
void cOcclusionMan::updateVisPlane(const t4Vector& eye, tVisCurtainRecord* curtain) {
    const t4Vector e(eye.x, eye.y, eye.z, 0.0f);
    for (int k = 0; k < 4; ++k) {
        const t4Vector& c0 = curtain->corners[k];
        // The remainder closes the outline: side 3 runs from corner 3 back to corner 0.
        const t4Vector& c1 = curtain->corners[(k + 1) % 4];
        const t4Vector a(c1.x - e.x, c1.y - e.y, c1.z - e.z, 0.0f);
        const t4Vector b(c0.x - e.x, c0.y - e.y, c0.z - e.z, 0.0f);
        const t4Vector n = !(a % b);
        // Chosen so that the plane passes through the eye: n of (0, 0, 1) and an eye at z 5 give d
        // = -5, and 5 - 5 is 0.
        const float d = -(n.x * e.x + n.y * e.y + n.z * e.z);
        curtain->edges[k] = t4Vector(n.x, n.y, n.z, d);
    }
}
