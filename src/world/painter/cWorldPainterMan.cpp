#include "world/painter/cWorldPainterMan.h"

#include <bit>
#include <cmath>

#include "core/files/ByteOrder.h"

using JX::Endian::big_get;
#include "world/world_log.h"

namespace {

// True when [offset, offset + length) lies inside an image of `size` bytes.
bool Fits(uint32_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

uint32_t U32(const uint8_t* at) {
    return big_get(at, 4);
}
uint32_t U16(const uint8_t* at) {
    return big_get(at, 2);
}
float F32(const uint8_t* at) {
    return std::bit_cast<float>(big_get(at, 4));
}

constexpr uint32_t kQuadTreeHeadBytes = 40;
constexpr uint32_t kNodeBytes = 8;
constexpr uint32_t kMaxNodes = 32768;  // node indices are 15 bits
constexpr uint32_t kLayerBytes = 12;
constexpr uint32_t kRegionBytes = 8;

}  // namespace

// ---------------------------------------------------------------- cQuadTree

bool cQuadTree::isInternal(uint32_t node) const {
    return (U16(m_nodes + kNodeBytes * node) & 1u) != 0;
}

uint32_t cQuadTree::child(uint32_t node, uint32_t which) const {
    return U16(m_nodes + kNodeBytes * node + 2 * which) >> 1;
}

bool cQuadTree::resolve(const uint8_t* image, uint32_t imageSize, uint32_t treeOffset,
                        uint32_t regionCount) {
    if (!Fits(imageSize, treeOffset, kQuadTreeHeadBytes)) {
        return false;
    }
    const uint8_t* head = image + treeOffset;
    m_scale = F32(head);
    m_originX = F32(head + 4);
    m_originY = F32(head + 8);
    m_root = U16(head + 20);
    m_outsideRegion = U32(head + 28);
    m_nodes = head + kQuadTreeHeadBytes;
    const uint32_t nodeBytes = imageSize - treeOffset - kQuadTreeHeadBytes;
    m_nodeCount = nodeBytes / kNodeBytes < kMaxNodes ? nodeBytes / kNodeBytes : kMaxNodes;
    if (m_outsideRegion != kWPNone && m_outsideRegion >= regionCount) {
        return false;
    }
    if (m_root >= m_nodeCount) {
        return false;
    }
    // Depth-first over the nodes reachable from the root: every child inside
    // the node array, no node that leads back to itself, every leaf naming a
    // region of the table. Nodes shared by two parents are walked once.
    enum : uint8_t { kUnseen, kOpen, kDone };
    std::vector<uint8_t> state(m_nodeCount, kUnseen);
    struct Step {
        uint32_t node;
        uint32_t next;
    };
    std::vector<Step> stack;
    stack.push_back({m_root, 0});
    state[m_root] = kOpen;
    while (!stack.empty()) {
        Step& top = stack.back();
        if (!isInternal(top.node)) {
            const uint32_t region = U32(m_nodes + kNodeBytes * top.node + 4);
            if (region != kWPNone && region >= regionCount) {
                return false;
            }
            state[top.node] = kDone;
            stack.pop_back();
            continue;
        }
        if (top.next == 4) {
            state[top.node] = kDone;
            stack.pop_back();
            continue;
        }
        const uint32_t c = child(top.node, top.next++);
        if (c >= m_nodeCount || state[c] == kOpen) {
            return false;
        }
        if (state[c] == kUnseen) {
            state[c] = kOpen;
            stack.push_back({c, 0});
        }
    }
    return true;
}

int32_t cQuadTree::getLeaf(float x, float y) const {
    const float fx = m_scale * (x - m_originX);
    const float fy = m_scale * (y - m_originY);
    // Range and NaN first: only a value that truncates into 0..32767 is
    // converted (a value just below 0 truncates to cell 0).
    if (!(fx > -1.0f && fx < 32768.0f && fy > -1.0f && fy < 32768.0f)) {
        return kOutsideLeaf;
    }
    const auto cx = static_cast<uint32_t>(static_cast<int32_t>(fx));
    const auto cy = static_cast<uint32_t>(static_cast<int32_t>(fy));
    uint32_t node = m_root;
    for (int level = 0; isInternal(node); ++level) {
        if (level >= kWPMaxTreeLevels) {
            return kNoLeaf;
        }
        uint32_t which = 0;
        const int bit = 14 - level;
        if (bit >= 0) {
            which = ((cx >> bit) & 1u) * 2 + ((cy >> bit) & 1u);
        }
        node = child(node, which);
    }
    return static_cast<int32_t>(node);
}

uint32_t cQuadTree::leafRegion(int32_t leaf) const {
    if (leaf == kOutsideLeaf) {
        return m_outsideRegion;
    }
    if (leaf < 0) {
        return kWPNone;
    }
    return U32(m_nodes + kNodeBytes * static_cast<uint32_t>(leaf) + 4);
}

// ------------------------------------------------------- cWorldPainterLayer

bool cWorldPainterLayer::resolve(const uint8_t* image, uint32_t imageSize, uint32_t layerOffset) {
    if (!Fits(imageSize, layerOffset, kLayerBytes)) {
        return false;
    }
    const uint8_t* layer = image + layerOffset;
    const uint64_t treeOffset = uint64_t{layerOffset} + U32(layer);
    const auto regionCount = static_cast<int32_t>(U32(layer + 4));
    const uint64_t tableOffset = uint64_t{layerOffset} + U32(layer + 8);
    if (regionCount < 0 || treeOffset > imageSize) {
        return false;
    }
    const uint64_t tableBytes = uint64_t{kRegionBytes} * static_cast<uint32_t>(regionCount);
    if (!Fits(imageSize, tableOffset, tableBytes)) {
        return false;
    }
    m_regions.assign(static_cast<uint32_t>(regionCount), tWPRegion{});
    for (uint32_t i = 0; i < m_regions.size(); ++i) {
        const uint8_t* record = image + tableOffset + uint64_t{kRegionBytes} * i;
        tWPRegion& region = m_regions[i];
        region.type = U32(record);
        const uint32_t payloadOffset = U32(record + 4);
        if (payloadOffset == kWPNone) {
            continue;
        }
        const uint64_t at = uint64_t{layerOffset} + payloadOffset;
        // A region of a type outside the 19 is never blended; it only needs
        // its blend value inside the image.
        const uint32_t bytes = region.type < kWPRegionTypeCount ? WPPayloadBytes(region.type) : 4;
        if (!Fits(imageSize, at, bytes)) {
            return false;
        }
        region.hasPayload = true;
        region.payload = tWPData{image + at, bytes};
    }
    return m_tree.resolve(image, imageSize, static_cast<uint32_t>(treeOffset),
                          static_cast<uint32_t>(regionCount));
}

int32_t cWorldPainterLayer::getQuadTreeContents(float x, float y) const {
    const uint32_t region = m_tree.leafRegion(m_tree.getLeaf(x, y));
    return region == kWPNone ? -1 : static_cast<int32_t>(region);
}

// -------------------------------------------------------- cWorldPainterHull

void cWorldPainterHull::reset() {
    m_borrowed = 0;
    m_hullId = 0xFFFF;
    m_image = tWPHeader{};
    m_layers.clear();
}

void cWorldPainterHull::load(unsigned int /*hullId*/, const tWPHeader* image) {
    m_image = image != nullptr ? *image : tWPHeader{};
    m_borrowed = 1;
    if (!resolve()) {
        unload();
    }
}

bool cWorldPainterHull::resolve() {
    m_layers.clear();
    const uint8_t* data = m_image.data;
    const uint32_t size = m_image.size;
    if (data == nullptr || size < 8) {
        WorldReport("painter image of hull %u: %u bytes, too short; the hull has no painter data\n",
                    unsigned{m_hullId}, size);
        return false;
    }
    const uint32_t version = U32(data);
    if (version != kWPImageVersion) {
        WorldReport("painter image of hull %u: version %u, not %u; the hull has no painter data\n",
                    unsigned{m_hullId}, version, kWPImageVersion);
        return false;
    }
    const auto layerCount = static_cast<int32_t>(U32(data + 4));
    if (layerCount <= 0) {
        return true;
    }
    if (!Fits(size, 8, uint64_t{4} * static_cast<uint32_t>(layerCount))) {
        WorldReport(
            "painter image of hull %u: %d layer slots past its end; the hull has no "
            "painter data\n",
            unsigned{m_hullId}, layerCount);
        return false;
    }
    m_layers.resize(static_cast<uint32_t>(layerCount));
    for (uint32_t slot = 0; slot < m_layers.size(); ++slot) {
        const uint32_t offset = U32(data + 8 + 4 * slot);
        if (offset == kWPNone) {
            continue;
        }
        m_layers[slot].emplace();
        if (!m_layers[slot]->resolve(data, size, offset)) {
            WorldReport(
                "painter image of hull %u: layer %u is broken; the hull has no painter "
                "data\n",
                unsigned{m_hullId}, slot);
            m_layers.clear();
            return false;
        }
    }
    return true;
}

void cWorldPainterHull::unload() {
    // Images handed in by the stream data are borrowed and never freed here.
    m_image = tWPHeader{};
    m_layers.clear();
}

const cWorldPainterLayer* cWorldPainterHull::layer(uint32_t slot) const {
    if (slot >= m_layers.size() || !m_layers[slot]) {
        return nullptr;
    }
    return &*m_layers[slot];
}

// --------------------------------------------------------- cWorldPainterMan

namespace {
// The painter of the world that exists: cWorld sets it when it is built and
// clears it when it goes (the world is built on this library, so the
// painter cannot ask it directly). Tools and tests without a world set it
// themselves.
cWorldPainterMan* s_currentPainter = nullptr;
}  // namespace

cWorldPainterMan* CurrentWorldPainterMan() {
    return s_currentPainter;
}
void SetCurrentWorldPainterMan(cWorldPainterMan* man) {
    s_currentPainter = man;
}

cWorldPainterMan::cWorldPainterMan() {
    for (cWorldPainterHull& hull : m_hulls) {
        hull.reset();
    }
}

cWorldPainterMan::~cWorldPainterMan() {
    if (CurrentWorldPainterMan() == this) {
        SetCurrentWorldPainterMan(nullptr);
    }
}

void cWorldPainterMan::load(unsigned int hullId, const tWPHeader* image) {
    const int index = addHull(hullId);
    if (index < 0) {
        WorldReport(
            "painter image of hull %u refused: %u hulls already hold painter data; "
            "queries use those\n",
            hullId, kWPMaxHulls);
        return;
    }
    m_hulls[static_cast<uint32_t>(index)].load(hullId, image);
}

void cWorldPainterMan::unload(unsigned int hullId) {
    removeHull(hullId);
}

int cWorldPainterMan::getCacheIndex(unsigned int hullId) const {
    const uint32_t id = hullId & 0xFFFFu;
    int low = 0;
    int high = static_cast<int>(m_hullCount) - 1;
    int found = -1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const uint32_t at = m_hulls[static_cast<uint32_t>(mid)].m_hullId;
        if (at < id) {
            low = mid + 1;
        } else {
            if (at == id) {
                found = mid;
            }
            high = mid - 1;
        }
    }
    return found;
}

int cWorldPainterMan::addHull(unsigned int hullId) {
    if (m_hullCount >= kWPMaxHulls) {
        return -1;
    }
    const auto id = static_cast<uint16_t>(hullId);
    uint32_t slot = m_hullCount;
    while (slot > 0 && m_hulls[slot - 1].m_hullId > id) {
        m_hulls[slot] = std::move(m_hulls[slot - 1]);
        --slot;
    }
    m_hulls[slot].reset();
    m_hulls[slot].m_hullId = id;
    ++m_hullCount;
    return static_cast<int>(slot);
}

void cWorldPainterMan::removeHull(unsigned int hullId) {
    const int found = getCacheIndex(hullId);
    if (found < 0) {
        return;
    }
    auto index = static_cast<uint32_t>(found);
    m_hulls[index].unload();
    for (; index + 1 < m_hullCount; ++index) {
        m_hulls[index] = std::move(m_hulls[index + 1]);
    }
    m_hulls[index].reset();
    --m_hullCount;
}

cWorldPainterQuery* cWorldPainterMan::getQuery(const tWorldPainterRegionType& type) {
    return new cWorldPainterQuery(type);
}

const tWPRegion* cWorldPainterMan::lookupRegion(const cWorldPainterLayer* layer, float x, float y) {
    const int32_t index = layer->getQuadTreeContents(x, y);
    return index < 0 ? nullptr : &layer->m_regions[static_cast<uint32_t>(index)];
}

// ------------------------------------------------------- cWorldPainterQuery

cWorldPainterQuery* cWorldPainterQuery::m_queryListStart = nullptr;

cWorldPainterQuery::cWorldPainterQuery(tWorldPainterRegionType type)
    : m_pSet(NewWPInGameData(type & 0xFFFFFFu)), m_type(type), m_pNext(m_queryListStart) {
    m_queryListStart = this;
}

cWorldPainterQuery::~cWorldPainterQuery() {
    delete m_pSet;
    for (cWorldPainterQuery** link = &m_queryListStart; *link != nullptr;
         link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            break;
        }
    }
}

void cWorldPainterQuery::reset() {
    if (m_pSet != nullptr) {
        m_pSet->m_travelled = kWPFreshDistance;
    }
}

tWPInGameData* cWorldPainterQuery::queryPosition(float x, float y, float weight) {
    tWPInGameData* set = m_pSet;
    if (set == nullptr) {
        return nullptr;
    }
    const bool fresh = set->m_travelled == kWPFreshDistance;
    if (!fresh) {
        const float dx = m_lastX - x;
        const float dy = m_lastY - y;
        set->m_travelled += std::sqrt(dx * dx + dy * dy);
    }
    m_lastX = x;
    m_lastY = y;

    const tWPRegion* region = nullptr;
    if (const cWorldPainterMan* man = CurrentWorldPainterMan()) {
        const uint32_t slot = m_type >> 24;
        for (uint32_t i = 0; i < man->hullCount() && region == nullptr; ++i) {
            const cWorldPainterHull& hull = man->hull(i);
            if (!hull.hasImage() || hull.layerCount() <= 0) {
                continue;
            }
            if (const cWorldPainterLayer* layer = hull.layer(slot)) {
                region = cWorldPainterMan::lookupRegion(layer, x, y);
            }
        }
    }
    if (region == nullptr) {
        set->setDefaults();
        return set;
    }
    // Another type's region, or one without parameters, leaves the set as
    // it is for this query.
    if (region->type != (m_type & 0xFFFFFFu) || !region->hasPayload) {
        return set;
    }
    const tWPData* payload = &region->payload;
    if (set->isEqual(payload)) {
        set->m_travelled = 0.0f;
    }
    if (fresh) {
        set->blend(payload, -1.0f);
        set->m_travelled = 0.0f;
        return set;
    }
    if (weight == kWPFreshDistance) {
        const float b = payload->blendValue();
        if (b >= 0.0f && set->m_travelled >= b) {
            set->blend(payload, 1.0f);
            set->m_travelled = 0.0f;
        } else {
            set->blend(payload, -b);
        }
    } else {
        set->blend(payload, weight);
    }
    return set;
}
