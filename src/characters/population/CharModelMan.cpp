// The character-model manager's slots, caches and archives. The loads are in
// CharModelManLoad.cpp, the build in CharModelManBuild.cpp.

#include "characters/population/CharModelMan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "characters/model/AnimModel.h"
#include "characters/population/FEFastLoad.h"
#include "core/app/app_man.h"
#include "core/files/big/BigFile.h"
#include "core/memory/Allocators.h"
#include "gamedata/backend/CommonBE.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"

namespace Population {

std::unique_ptr<cCharModelMan::tSlotNode[]> cCharModelMan::m_nodes;
int32_t cCharModelMan::m_slotCount = 0;
int32_t cCharModelMan::m_freeHead = -1;
int32_t cCharModelMan::m_usedHead = -1;
tRefCountedArray<tPartHandle>& cCharModelMan::m_partHandles = *new tRefCountedArray<tPartHandle>;
tRefCountedArray<tTextureHandle>& cCharModelMan::m_textureHandles =
    *new tRefCountedArray<tTextureHandle>;
std::vector<int32_t> cCharModelMan::m_dictionary;
std::vector<std::unique_ptr<tAsyncLoader>> cCharModelMan::m_fileLoadList[2];
bool cCharModelMan::m_listsActive = false;
tAsyncLoader* cCharModelMan::m_queue[kQueueSize] = {};
bool cCharModelMan::m_isFrontend = false;
bool cCharModelMan::m_loadInProgress = false;
bool cCharModelMan::m_requestDeferred = false;
uint32_t cCharModelMan::m_buttonFrame = 0;
cCharModelMan::BuildStepHook cCharModelMan::sBuildStepHook = nullptr;

namespace {

cBigFile* gCharMdlBigFile[kCharacterCount] = {};
cBigFile* gCharTexBigFile[kCharacterCount] = {};
bool gMissingReported = false;

// Opens "data/char/" + lower-case name + suffix; null when it is not there.
cBigFile* OpenCharacterArchive(const char* name, const char* suffix) {
    std::string path = "data/char/";
    for (const char* c = name; *c != '\0'; ++c) {
        path += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    path += suffix;
    auto* archive = new cBigFile();
    if (!archive->open(path.c_str(), 0)) {
        delete archive;
        return nullptr;
    }
    return archive;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles and caches

tMdfModelHeader* tPartHandle::header() const {
    return part != nullptr ? &part->header : nullptr;
}

void tPartHandle::Destroy(tPartHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    cCharModelMan::removeFileFromLoadList(handle->record.fileName, handle, nullptr);
    if (handle->part != nullptr) {
        cNGCGraphicsMan::PurgeCharModel(&handle->part->header);
    }
    delete handle;
}

void tTextureHandle::Destroy(tTextureHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    cCharModelMan::removeFileFromLoadList(handle->record.path, nullptr, handle);
    delete[] handle->data;
    delete handle;
}

template <typename Handle>
void tRefCountedArray<Handle>::Reset(int32_t newCapacity, bool keep) {
    DestroyAll();
    entries = std::make_unique<tEntry[]>(static_cast<size_t>(newCapacity));
    capacity = newCapacity;
    count = 0;
    keepCached = keep;
}

template <typename Handle>
void tRefCountedArray<Handle>::DestroyAll() {
    for (int32_t i = 0; i < capacity; ++i) {
        Handle::Destroy(entries[i].handle);
        entries[i] = {};
    }
    count = 0;
}

template <typename Handle>
int32_t tRefCountedArray<Handle>::Find(uint32_t key) const {
    const auto wanted = static_cast<int32_t>(key);
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const Handle* handle = entries[middle].handle;
        const auto at = static_cast<int32_t>(handle != nullptr ? KeyOf(*handle) : 0u);
        if (handle == nullptr || at > wanted) {
            high = middle - 1;
        } else if (at < wanted) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    return -1;
}

template <typename Handle>
int32_t tRefCountedArray<Handle>::Insert(Handle* handle, uint32_t key) {
    int32_t at = -1;
    if (count < capacity) {
        at = count++;
    } else {
        for (int32_t i = capacity - 1; i >= 0; --i) {
            if (entries[i].refCount == 0) {
                Handle::Destroy(entries[i].handle);
                at = i;
                break;
            }
        }
        if (at < 0) {
            return -1;
        }
    }
    entries[at] = {handle, 0};
    Sort();
    return Find(key);
}

template <typename Handle>
void tRefCountedArray<Handle>::Release(int32_t index) {
    if (index < 0 || index >= count) {
        return;
    }
    tEntry& entry = entries[index];
    entry.refCount = std::max(entry.refCount - 1, 0);
    if (entry.refCount == 0 && !keepCached) {
        Handle::Destroy(entry.handle);
        entry = {};
        Sort();
        --count;
    }
}

template <typename Handle>
void tRefCountedArray<Handle>::Sort() {
    std::sort(entries.get(), entries.get() + capacity, [](const tEntry& a, const tEntry& b) {
        if (a.handle == nullptr || b.handle == nullptr) {
            return a.handle != nullptr && b.handle == nullptr;
        }
        return static_cast<int32_t>(KeyOf(*a.handle)) < static_cast<int32_t>(KeyOf(*b.handle));
    });
}

uint32_t KeyOf(const tPartHandle& handle) {
    return handle.key;
}

uint32_t KeyOf(const tTextureHandle& handle) {
    return handle.key();
}

template struct tRefCountedArray<tPartHandle>;
template struct tRefCountedArray<tTextureHandle>;

namespace {

// Removes one entry without references, the lowest first; keep-cached is
// lifted for the call so that the handle goes.
template <typename Handle>
bool RemoveOneUnused(tRefCountedArray<Handle>& array) {
    const bool keep = array.keepCached;
    array.keepCached = false;
    for (int32_t i = 0; i < array.count; ++i) {
        if (array.entries[i].handle != nullptr && array.entries[i].refCount == 0) {
            array.entries[i].refCount = 1;
            array.Release(i);
            array.keepCached = keep;
            return true;
        }
    }
    array.keepCached = keep;
    return false;
}

// The largest block the general MEM1 heap could give, less a margin.
int64_t FreeMem1() {
    const int64_t largest = Memory::generalAllocator_Mem1.virtualGetLargestContiguousBlockSize();
    return largest - 8192;
}

}  // namespace

// ---------------------------------------------------------------------------
// Archives

cCharModelMan::~cCharModelMan() {
    purge();
}

void cCharModelMan::registerBigFile() {
    int missing = 0;
    for (int c = 0; c < kCharacterCount; ++c) {
        const char* name = cCommonBE::getCharacterNameByID(static_cast<eCharacter>(c));
        if (name == nullptr) {
            continue;
        }
        if (gCharMdlBigFile[c] == nullptr) {
            gCharMdlBigFile[c] = OpenCharacterArchive(name, "_mdlngc.big");
            missing += gCharMdlBigFile[c] == nullptr ? 1 : 0;
        }
        if (gCharTexBigFile[c] == nullptr) {
            gCharTexBigFile[c] = OpenCharacterArchive(name, "_texngc.big");
            missing += gCharTexBigFile[c] == nullptr ? 1 : 0;
        }
    }
    if (missing > 0 && !gMissingReported) {
        gMissingReported = true;
        HOSTReportProblem(
            "%d of the %d character archives are not on the disc; those characters cannot be "
            "built",
            missing, 2 * kCharacterCount);
    }
    FEFastLoad::create();
}

void cCharModelMan::unregisterBigFile() {
    for (int c = 0; c < kCharacterCount; ++c) {
        delete gCharMdlBigFile[c];
        gCharMdlBigFile[c] = nullptr;
        delete gCharTexBigFile[c];
        gCharTexBigFile[c] = nullptr;
    }
    gMissingReported = false;
    FEFastLoad::destroy();
}

// ---------------------------------------------------------------------------
// Slots

void cCharModelMan::init(unsigned int slots, bool frontEnd) {
    while (!resolveAnimModelIsDone()) {
        OSYieldThread();
    }
    m_isFrontend = frontEnd;
    m_partHandles.Reset(kPartCacheSize, true);
    m_textureHandles.Reset(kTextureCacheSize, false);
    m_dictionary.clear();
    m_dictionary.reserve(kDictionarySize);
    if (m_nodes != nullptr) {
        for (int32_t i = 0; i < m_slotCount; ++i) {
            clearSlot(m_nodes[i].model);
        }
    }
    m_slotCount = static_cast<int32_t>(std::min<unsigned int>(slots, 64));
    m_nodes = std::make_unique<tSlotNode[]>(static_cast<size_t>(m_slotCount));
    for (int32_t i = 0; i < m_slotCount; ++i) {
        m_nodes[i].prev = i - 1;
        m_nodes[i].next = i + 1 < m_slotCount ? i + 1 : -1;
    }
    m_freeHead = m_slotCount > 0 ? 0 : -1;
    m_usedHead = -1;
    destroyLoadLists();
    m_loadInProgress = false;
    m_requestDeferred = false;
}

bool cCharModelMan::isFreeModel() {
    return m_freeHead >= 0;
}

int cCharModelMan::slotCount() {
    return m_slotCount;
}

const cCharModelMan::tCharModel* cCharModelMan::slot(int index) {
    return index >= 0 && index < m_slotCount ? &m_nodes[index].model : nullptr;
}

int cCharModelMan::slotState(int index) {
    const tCharModel* model = slot(index);
    return model != nullptr ? model->state : 0;
}

int cCharModelMan::setupModel(const cCharRecipe* recipe) {
    if (m_freeHead < 0 || recipe == nullptr) {
        return -1;
    }
    cCharRecipe* copy = recipe->Clone();
    if (copy == nullptr) {
        return -1;
    }
    const int32_t index = m_freeHead;
    tSlotNode& node = m_nodes[index];
    m_freeHead = node.next;
    if (m_freeHead >= 0) {
        m_nodes[m_freeHead].prev = -1;
    }
    node.prev = -1;
    node.next = m_usedHead;
    if (m_usedHead >= 0) {
        m_nodes[m_usedHead].prev = index;
    }
    m_usedHead = index;
    node.model.recipe = copy;
    node.model.model = new cAnimModel();
    node.model.state = 1;
    return index;
}

cAnimModel* cCharModelMan::getModel(int index) {
    const tCharModel* model = slot(index);
    return model != nullptr ? model->model : nullptr;
}

cClothData* cCharModelMan::getClothData(int index) {
    return index >= 0 && index < m_slotCount ? &m_nodes[index].model.cloth : nullptr;
}

bool cCharModelMan::isModelLoaded(int index) {
    const tCharModel* model = slot(index);
    return model != nullptr && model->state == 4 && !model->purgePending &&
           resolveAnimModelIsDone();
}

void cCharModelMan::releaseAssets(tCharModel& slot) {
    const cCharRecipe* recipe = slot.recipe;
    if (recipe == nullptr) {
        return;
    }
    const int textures = std::min(slot.texturesReferenced, recipe->GetTextureCount());
    for (int i = 0; i < textures; ++i) {
        m_textureHandles.Release(m_textureHandles.Find(recipe->GetTextures()[i].hash));
    }
    const int parts = std::min(static_cast<int>(slot.partHeld.size()), recipe->GetPartCount());
    for (int i = 0; i < parts; ++i) {
        if (slot.partHeld[static_cast<size_t>(i)] != 0) {
            m_partHandles.Release(m_partHandles.Find(recipe->GetParts()[i].key));
        }
    }
    slot.partHeld.clear();
    slot.texturesReferenced = 0;
}

void cCharModelMan::removeAssets(const cCharRecipe* recipe) {
    if (recipe == nullptr) {
        return;
    }
    for (int i = 0; i < recipe->GetTextureCount(); ++i) {
        m_textureHandles.Release(m_textureHandles.Find(recipe->GetTextures()[i].hash));
    }
    for (int i = 0; i < recipe->GetPartCount(); ++i) {
        m_partHandles.Release(m_partHandles.Find(recipe->GetParts()[i].key));
    }
}

void cCharModelMan::clearSlot(tCharModel& slot) {
    delete slot.recipe;
    slot.recipe = nullptr;
    delete slot.model;
    slot.model = nullptr;
    slot.state = 0;
    slot.cloth.clear();
    for (int32_t i = 0; i < slot.textureIdCount; ++i) {
        if (slot.textureIds[i] != -1 && TheGraphicsMan != nullptr) {
            TheGraphicsMan->RemoveTexture(slot.textureIds[i]);
        }
    }
    slot.textureIds.reset();
    slot.textureIdCount = 0;
    for (int b = 0; b < kBodyParts; ++b) {
        slot.paletteTextureIds[b] = -1;
        if (slot.paletteCopies[b]) {
            KilnShape::ShapeElement::Destroy(slot.paletteCopies[b]);
        }
        slot.paletteCopies[b] = KilnShape::ClutElement();
    }
    slot.partHeld.clear();
    slot.texturesReferenced = 0;
    slot.failed = false;
    slot.purgePending = false;
}

void cCharModelMan::purgeModel(int index) {
    if (index < 0 || index >= m_slotCount) {
        return;
    }
    tSlotNode& node = m_nodes[index];
    tCharModel& model = node.model;
    if (model.state == 0) {
        return;
    }
    // The build thread reads the caches and the slots it builds: a release
    // that would change them waits until it has finished.
    if (model.state != 1 && buildThreadActive()) {
        model.purgePending = true;
        return;
    }
    if (model.state != 1) {
        releaseAssets(model);
    }
    if (node.prev >= 0) {
        m_nodes[node.prev].next = node.next;
    } else if (m_usedHead == index) {
        m_usedHead = node.next;
    }
    if (node.next >= 0) {
        m_nodes[node.next].prev = node.prev;
    }
    node.prev = -1;
    node.next = m_freeHead;
    if (m_freeHead >= 0) {
        m_nodes[m_freeHead].prev = index;
    }
    m_freeHead = index;
    clearSlot(model);
}

void cCharModelMan::runPendingPurges() {
    for (int32_t i = 0; i < m_slotCount; ++i) {
        if (m_nodes[i].model.purgePending) {
            m_nodes[i].model.purgePending = false;
            purgeModel(i);
        }
    }
}

void cCharModelMan::purgeCache(int bytes) {
    if (buildThreadActive()) {
        return;
    }
    int64_t free = FreeMem1();
    bool removed = true;
    while ((bytes == -1 || free < bytes) && removed) {
        removed = RemoveOneUnused(m_textureHandles) || RemoveOneUnused(m_partHandles);
        free = FreeMem1();
    }
}

void cCharModelMan::purge() {
    // A build still running finishes before anything it reads goes away.
    while (!resolveAnimModelIsDone()) {
        OSYieldThread();
    }
    destroyLoadLists();
    m_partHandles.DestroyAll();
    m_textureHandles.DestroyAll();
    m_partHandles.entries.reset();
    m_partHandles.capacity = 0;
    m_textureHandles.entries.reset();
    m_textureHandles.capacity = 0;
    m_dictionary.clear();
    m_dictionary.shrink_to_fit();
    if (m_nodes != nullptr) {
        for (int32_t i = 0; i < m_slotCount; ++i) {
            clearSlot(m_nodes[i].model);
        }
    }
    m_nodes.reset();
    m_slotCount = 0;
    m_freeHead = -1;
    m_usedHead = -1;
    m_loadInProgress = false;
    m_requestDeferred = false;
    if (FEFastLoad::instance() != nullptr) {
        FEFastLoad::instance()->purge();
    }
}

void cCharModelMan::buttonPressed() {
    m_buttonFrame = TheAppMan != nullptr ? TheAppMan->getFrameCount() : 0;
}

}  // namespace Population
