#pragma once

// The character-model manager: a fixed set of model slots, each turning one
// character recipe into a built skinned model. A slot's model parts and
// textures come through two reference-counted caches shared by every slot,
// loaded in the background at most ten files at a time; once a load cycle
// has every file in memory, the build assembles each requested slot's model,
// registers its textures and recolours its body-part palettes. In the front
// end the build runs on its own thread so the menus keep moving; in game it
// runs on the calling thread.
//
// Slot states: 0 free, 1 set up, 2 files requested, 3 built, 4 complete.
//
// While a build thread runs, the main thread leaves the caches, the texture
// index dictionary and every requested or built slot alone: a cache purge is
// skipped, a slot release is carried out once the build has finished, and
// new requests wait for the next update after it.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/files/VKFileSystem.h"
#include "core/hash/Colour.h"
#include "gamedata/characters/CharRecipe.h"
#include "render/shape/ClutElement.h"
#include "rvl/os.h"

class cAnimModel;
class tMdfPart;
struct tMdfModelHeader;
struct tCACClothDef;

namespace Population {

// One cloth of a built slot: the model part it hangs on and its values.
struct tClothEntry {
    int32_t partId = -1;
    const tCACClothDef* values = nullptr;
};

// A slot's cloths, handed by the character to its skeleton binding.
class cClothData {
public:
    int count() const { return static_cast<int>(mEntries.size()); }
    const tClothEntry& entry(int i) const { return mEntries[static_cast<size_t>(i)]; }
    tClothEntry& entry(int i) { return mEntries[static_cast<size_t>(i)]; }
    void reset(int count) { mEntries.assign(static_cast<size_t>(count > 0 ? count : 0), {}); }
    void clear() { mEntries.clear(); }

private:
    std::vector<tClothEntry> mEntries;
};

struct tAsyncLoader;

// Character files may be Zindle data: expanded into a new block (allocation
// flags as given, 128-byte aligned) and the packed one freed; other data is
// returned as it is. Null (size 0) when the stream is damaged.
uint8_t* ExpandCharFile(uint8_t* data, uint32_t& size, int flags);

// One cached model part: the recipe record, the extracted part once loaded.
struct tPartHandle {
    tBECharModelPart record{};
    std::unique_ptr<tMdfPart> part;
    tPartHandle* next = nullptr;  // the next handle waiting for the same file
    uint32_t size = 0;
    uint32_t key = 0;

    tMdfModelHeader* header() const;
    static void Destroy(tPartHandle* handle);
};

// One cached texture file: the recipe record, the whole file once loaded
// and the name key of the shape it holds.
struct tTextureHandle {
    tBECharTexture record{};
    bool loaded = false;
    int32_t nameKey = 0;
    uint8_t* data = nullptr;
    tTextureHandle* next = nullptr;
    uint32_t size = 0;

    uint32_t key() const { return record.hash; }
    static void Destroy(tTextureHandle* handle);
};

// Handles by key with reference counts. Entries stay sorted: handles in
// ascending key order (keys compared signed), empty entries after them.
// With keep-cached set, an entry whose count falls to 0 stays; otherwise
// its handle is destroyed at once.
template <typename Handle>
struct tRefCountedArray {
    struct tEntry {
        Handle* handle = nullptr;
        int32_t refCount = 0;
    };

    std::unique_ptr<tEntry[]> entries;
    int32_t capacity = 0;
    int32_t count = 0;
    bool keepCached = false;

    void Reset(int32_t newCapacity, bool keep);
    void DestroyAll();
    // The entry holding `key`, or -1.
    int32_t Find(uint32_t key) const;
    // Stores a new handle with no reference; when the array is full, the
    // highest entry without references gives up its place. -1 when every
    // entry is referenced (the caller keeps the handle).
    int32_t Insert(Handle* handle, uint32_t key);
    // Drops one reference (not below 0); at 0 without keep-cached the
    // handle is destroyed and the array closes up.
    void Release(int32_t index);
    void Sort();
};

// One file to load and the handles waiting for it.
struct tAsyncLoader {
    enum eState : int32_t { kWaiting = 0, kLoading = 1, kLoaded = 2, kDone = 3 };

    cVKAsyncFile file;
    bool reading = false;  // an asynchronous read was started and not released
    char name[64] = {};
    uint8_t* data = nullptr;
    int32_t state = kWaiting;
    uint32_t size = 0;
    tPartHandle* parts = nullptr;
    tTextureHandle* textures = nullptr;
};

class cCharModelMan {
public:
    static constexpr int kPartCacheSize = 256;
    static constexpr int kTextureCacheSize = 512;
    static constexpr int kLoadersPerList = 256;
    static constexpr int kQueueSize = 10;
    static constexpr int kDictionarySize = 128;
    static constexpr int kTexRecords = 16;
    static constexpr int kBodyParts = 4;
    static constexpr int kFrontEndPurgeBytes = 4194304;
    static constexpr uint32_t kBuildStackSize = 0x10000;
    static constexpr int32_t kBuildPriority = 16;

    enum eFileType : int32_t { kFilePart = 0, kFileTexture = 1 };

    struct tCharModel {
        cCharRecipe* recipe = nullptr;
        int32_t state = 0;
        cClothData cloth;
        std::unique_ptr<int32_t[]> textureIds;
        int32_t textureIdCount = 0;
        cAnimModel* model = nullptr;
        int32_t paletteTextureIds[kBodyParts] = {-1, -1, -1, -1};
        KilnShape::ClutElement paletteCopies[kBodyParts];
        // Which part records hold a reference and how many texture records
        // do, so a slot gives back exactly what it took: a request that
        // failed part way, a part released at build time.
        std::vector<uint8_t> partHeld;
        int32_t texturesReferenced = 0;
        // The request or build failed (a full cache or dictionary): the slot
        // stays unbuilt until it is released.
        bool failed = false;
        // Released while the build thread ran: released once it has ended.
        bool purgePending = false;
    };

    virtual ~cCharModelMan();

    // Start-up and shut-down of the character archives and the preloader.
    static void registerBigFile();
    static void unregisterBigFile();

    static void init(unsigned int slots, bool frontEnd);
    static void reset() {}
    static void render() {}
    static void purge();
    static void update();

    // Slots.
    static bool isFreeModel();
    // A free slot (check isFreeModel first) holding a copy of the recipe,
    // in state 1; -1 when none is free or memory ran out.
    static int setupModel(const cCharRecipe* recipe);
    static void loadNewModels(bool blocking);
    static bool isModelLoaded(int slot);
    static cAnimModel* getModel(int slot);
    static cClothData* getClothData(int slot);
    static void purgeModel(int slot);
    static void purgeModelRequest(int slot) { purgeModel(slot); }
    static int slotState(int slot);
    static int slotCount();

    // Caches.
    static void removeAssets(const cCharRecipe* recipe);
    static void purgeCache(int bytes);

    // Recolouring of a slot's registered body-part palette from its copy.
    static void updatePalette(int slot, eBodyPart part, const tHSL& skin, const tHSL& primary,
                              const tHSL& secondary);
    static int paletteTextureId(int slot, eBodyPart part);

    // Loads.
    static tAsyncLoader* addFileToLoadList(const char* name, eFileType type);
    static void removeFileFromLoadList(const char* name, tPartHandle* part,
                                       tTextureHandle* texture);
    static bool processFiles();
    static bool loadInProgress() { return m_loadInProgress; }

    // The build.
    static void resolveAnimModel(bool threaded);
    static bool resolveAnimModelIsDone();
    static void* resolveAnimModelWorkThread(void* unused);
    static int shapeNameToBodyPart(int32_t key);

    static void buttonPressed();
    static uint32_t lastButtonFrame() { return m_buttonFrame; }

    // Read-only views for the game's callers and the tests.
    static const tRefCountedArray<tPartHandle>& partCache() { return m_partHandles; }
    static const tRefCountedArray<tTextureHandle>& textureCache() { return m_textureHandles; }
    static const std::vector<int32_t>& textureIndexDictionary() { return m_dictionary; }
    static const tCharModel* slot(int index);
    static bool buildRunning() { return m_resolveAnimThreadStack != nullptr; }

    // Called between the steps of a build; the tests make the build thread
    // give up the processor there.
    using BuildStepHook = void (*)();
    static void SetBuildStepHook(BuildStepHook hook) { sBuildStepHook = hook; }

private:
    struct tSlotNode {
        tCharModel model;
        int32_t prev = -1;
        int32_t next = -1;
    };

    static bool requestSlotFiles(tCharModel& slot);
    static void requestFiles();
    static void finishLoader(tAsyncLoader& loader);
    static void releaseAssets(tCharModel& slot);
    static void clearSlot(tCharModel& slot);
    static void destroyLoadLists();
    static void runPendingPurges();
    static void buildSlot(int index);
    static void resolveTextures(tCharModel& slot);
    static int32_t dictionaryPosition(int32_t key, bool add);
    static bool buildThreadActive();
    static void step();

    static std::unique_ptr<tSlotNode[]> m_nodes;
    static int32_t m_slotCount;
    static int32_t m_freeHead;
    static int32_t m_usedHead;
    // The two caches outlive the program's static objects: a run ended with
    // a load under way leaves handles in them, which the next `init` or
    // `purge` destroys; the program's end destroys neither the handles nor
    // the arrays that hold them.
    static tRefCountedArray<tPartHandle>& m_partHandles;
    static tRefCountedArray<tTextureHandle>& m_textureHandles;
    static std::vector<int32_t> m_dictionary;
    static std::vector<std::unique_ptr<tAsyncLoader>> m_fileLoadList[2];
    static bool m_listsActive;
    static tAsyncLoader* m_queue[kQueueSize];
    static bool m_isFrontend;
    static bool m_loadInProgress;
    static bool m_requestDeferred;
    static uint32_t m_buttonFrame;
    static OSThread m_resolveAnimThread;
    static uint8_t* m_resolveAnimThreadStack;
    static BuildStepHook sBuildStepHook;

    friend struct tPartHandle;
    friend struct tTextureHandle;
};

}  // namespace Population
