// The character-model manager's file loads: each load cycle requests the
// files of every set-up slot, loads them at most ten at a time (from the
// front-end preloader when it holds them) and hands them to the waiting
// handles; the build starts once nothing is pending.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "characters/population/CharModelMan.h"
#include "characters/population/FEFastLoad.h"
#include "core/files/ByteOrder.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/memory/MemorySystem.h"
#include "core/system/sync_task.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"

namespace Population {

namespace {

// Model parts and textures live in MEM2, 128-byte aligned.
constexpr int kLoadFlags = 0x4400;
constexpr int kDecompressFlags = 0x4000;

// Names compare as the console's unsigned bytes, ignoring case.
int CompareNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

// The first four characters of a name as a big-endian word (short names
// padded with zeros).
int32_t NameKey(const char* name) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && name[i] != '\0'; ++i) {
        bytes[i] = static_cast<uint8_t>(name[i]);
    }
    return static_cast<int32_t>(JX::Endian::big_get(bytes, 4));
}

}  // namespace

uint8_t* ExpandCharFile(uint8_t* data, uint32_t& size, int flags) {
    if (data == nullptr) {
        size = 0;
        return nullptr;
    }
    const uint32_t expanded = DecompressSize(data, size);
    if (expanded == 0) {
        return data;
    }
    auto* out = static_cast<uint8_t*>(operator new[](expanded, flags, 128));
    const uint32_t written = out != nullptr ? DecompressData(data, size, out, expanded) : 0;
    delete[] data;
    if (written != expanded) {
        delete[] out;
        size = 0;
        return nullptr;
    }
    size = expanded;
    return out;
}

tAsyncLoader* cCharModelMan::addFileToLoadList(const char* name, eFileType type) {
    if (name == nullptr || name[0] == '\0' || (type != kFilePart && type != kFileTexture) ||
        !m_listsActive) {
        return nullptr;
    }
    auto& list = m_fileLoadList[type];
    for (auto& loader : list) {
        if (std::strcmp(loader->name, name) == 0) {
            return loader.get();
        }
    }
    if (list.size() >= static_cast<size_t>(kLoadersPerList) ||
        std::strlen(name) >= sizeof(tAsyncLoader::name)) {
        return nullptr;
    }
    list.push_back(std::make_unique<tAsyncLoader>());
    tAsyncLoader& loader = *list.back();
    std::memcpy(loader.name, name, std::strlen(name) + 1);
    return &loader;
}

void cCharModelMan::removeFileFromLoadList(const char* name, tPartHandle* part,
                                           tTextureHandle* texture) {
    if (name == nullptr || (part == nullptr && texture == nullptr)) {
        return;
    }
    const int type = part != nullptr ? kFilePart : kFileTexture;
    tAsyncLoader* found = nullptr;
    for (auto& loader : m_fileLoadList[type]) {
        if (std::strcmp(loader->name, name) == 0) {
            found = loader.get();
        }
    }
    for (int q = 0; found == nullptr && q < kQueueSize; ++q) {
        if (m_queue[q] != nullptr && std::strcmp(m_queue[q]->name, name) == 0) {
            found = m_queue[q];
        }
    }
    if (found == nullptr) {
        return;
    }
    bool empty = false;
    if (part != nullptr) {
        for (tPartHandle** link = &found->parts; *link != nullptr; link = &(*link)->next) {
            if (*link == part) {
                *link = part->next;
                part->next = nullptr;
                break;
            }
        }
        empty = found->parts == nullptr;
    } else {
        for (tTextureHandle** link = &found->textures; *link != nullptr; link = &(*link)->next) {
            if (*link == texture) {
                *link = texture->next;
                texture->next = nullptr;
                break;
            }
        }
        empty = found->textures == nullptr;
    }
    // A loader nobody waits for is finished at once; it stays in its list
    // (done), so the loaders after it keep their places in the scans.
    if (empty && found->state != tAsyncLoader::kDone) {
        if (found->reading) {
            cVKFileSystem::AsyncCancel(found->file);
            void* data = nullptr;
            cVKFileSystem::AsyncRelease(found->file, &data, nullptr, nullptr, false);
            delete[] static_cast<uint8_t*>(data);
            found->reading = false;
        }
        delete[] found->data;
        found->data = nullptr;
        found->name[0] = '\0';
        found->state = tAsyncLoader::kDone;
        for (tAsyncLoader*& entry : m_queue) {
            if (entry == found) {
                entry = nullptr;
            }
        }
    }
}

bool cCharModelMan::requestSlotFiles(tCharModel& slot) {
    const cCharRecipe& recipe = *slot.recipe;
    slot.partHeld.assign(static_cast<size_t>(recipe.GetPartCount()), 0);
    for (int i = 0; i < recipe.GetPartCount(); ++i) {
        const tBECharModelPart& record = recipe.GetParts()[i];
        int32_t at = m_partHandles.Find(record.key);
        if (at < 0) {
            auto* handle = new tPartHandle();
            handle->record = record;
            handle->key = record.key;
            at = m_partHandles.Insert(handle, record.key);
            if (at < 0) {
                delete handle;
                HOSTReportProblem("characters: the part cache is full; a model is not built");
                return false;
            }
        }
        auto& entry = m_partHandles.entries[at];
        entry.refCount += 1;
        slot.partHeld[static_cast<size_t>(i)] = 1;
        tPartHandle* handle = entry.handle;
        if (handle->part == nullptr) {
            tAsyncLoader* loader = addFileToLoadList(handle->record.fileName, kFilePart);
            if (loader == nullptr) {
                HOSTReportProblem("characters: %s cannot be queued; a model is not built",
                                  handle->record.fileName);
                return false;
            }
            bool chained = false;
            for (tPartHandle* h = loader->parts; h != nullptr; h = h->next) {
                chained = chained || h == handle;
            }
            if (!chained) {
                handle->next = loader->parts;
                loader->parts = handle;
            }
        }
    }
    for (int i = 0; i < recipe.GetTextureCount(); ++i) {
        const tBECharTexture& record = recipe.GetTextures()[i];
        int32_t at = m_textureHandles.Find(record.hash);
        if (at < 0) {
            auto* handle = new tTextureHandle();
            handle->record = record;
            at = m_textureHandles.Insert(handle, record.hash);
            if (at < 0) {
                delete handle;
                HOSTReportProblem("characters: the texture cache is full; a model is not built");
                return false;
            }
        }
        auto& entry = m_textureHandles.entries[at];
        entry.refCount += 1;
        slot.texturesReferenced = i + 1;
        tTextureHandle* handle = entry.handle;
        if (!handle->loaded) {
            tAsyncLoader* loader = addFileToLoadList(handle->record.path, kFileTexture);
            if (loader == nullptr) {
                HOSTReportProblem("characters: %s cannot be queued; a model is not built",
                                  handle->record.path);
                return false;
            }
            bool chained = false;
            for (tTextureHandle* h = loader->textures; h != nullptr; h = h->next) {
                chained = chained || h == handle;
            }
            if (!chained) {
                handle->next = loader->textures;
                loader->textures = handle;
            }
        }
    }
    return true;
}

void cCharModelMan::requestFiles() {
    destroyLoadLists();
    m_listsActive = true;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        tCharModel& slot = m_nodes[i].model;
        if (slot.state != 1) {
            continue;
        }
        if (!requestSlotFiles(slot)) {
            slot.failed = true;
        }
        slot.state = 2;
    }
    for (auto& list : m_fileLoadList) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return CompareNames(a->name, b->name) < 0;
        });
    }
}

void cCharModelMan::destroyLoadLists() {
    for (tAsyncLoader*& entry : m_queue) {
        entry = nullptr;
    }
    for (auto& list : m_fileLoadList) {
        for (auto& loader : list) {
            if (loader->reading) {
                cVKFileSystem::AsyncCancel(loader->file);
                void* data = nullptr;
                cVKFileSystem::AsyncRelease(loader->file, &data, nullptr, nullptr, false);
                delete[] static_cast<uint8_t*>(data);
            }
            delete[] loader->data;
        }
        list.clear();
    }
    m_listsActive = false;
}

void cCharModelMan::finishLoader(tAsyncLoader& loader) {
    if (loader.parts != nullptr) {
        cMdfArchive archive;
        // The archive owns the file data from here, linked or not.
        const bool linked =
            loader.data != nullptr && archive.attachArchive(loader.data, loader.size);
        loader.data = nullptr;
        for (tPartHandle* handle = loader.parts; handle != nullptr;) {
            tPartHandle* next = handle->next;
            handle->next = nullptr;
            std::unique_ptr<tMdfPart> part = linked ? archive.getModelPartByIndex(0) : nullptr;
            if (part != nullptr) {
                const char* why = cAnimModel::plat_resolveModelPointers(*part);
                if (why != nullptr) {
                    HOSTReportProblem("characters: %s: %s; the part is left out", loader.name, why);
                }
                handle->part = std::move(part);
                handle->size = loader.size;
            } else {
                HOSTReportProblem("characters: %s holds no model part; it is left out",
                                  loader.name);
            }
            handle = next;
        }
        loader.parts = nullptr;
    }
    if (loader.textures != nullptr) {
        uint32_t size = loader.size;
        uint8_t* data = ExpandCharFile(loader.data, size, kDecompressFlags);
        loader.data = nullptr;
        tTextureHandle* handle = loader.textures;
        uint32_t start = 0;
        if (data != nullptr && handle->record.isPalette != 0) {
            start = size >= 8 ? static_cast<uint32_t>(JX::Endian::big_get(data + 4, 4)) : size;
        }
        if (data != nullptr && start < size && size <= INT32_MAX) {
            const KilnShape::ShapeFile file(data + start, static_cast<int>(size - start));
            char name[5] = {};
            VKSHAPE_name(file, 0, name, 4);
            handle->nameKey = NameKey(name);
            dictionaryPosition(handle->nameKey, true);
            handle->data = data;
            handle->size = size;
            handle->loaded = true;
        } else {
            delete[] data;
            HOSTReportProblem("characters: %s holds no texture; it is left out", loader.name);
        }
        for (tTextureHandle* h = loader.textures; h != nullptr;) {
            tTextureHandle* next = h->next;
            h->next = nullptr;
            h = next;
        }
        loader.textures = nullptr;
    }
    delete[] loader.data;
    loader.data = nullptr;
    loader.state = tAsyncLoader::kDone;
}

bool cCharModelMan::processFiles() {
    if (m_isFrontend) {
        purgeCache(kFrontEndPurgeBytes);
    }
    for (tAsyncLoader*& entry : m_queue) {
        if (entry == nullptr) {
            continue;
        }
        tAsyncLoader& loader = *entry;
        if (loader.state == tAsyncLoader::kLoading && loader.reading &&
            cVKFileSystem::AsyncGetStatus(loader.file) != qz::core::filesys::AsyncOp::kStatusBusy) {
            // A read that failed completes without data, so the slot still
            // builds (without that file).
            void* data = nullptr;
            uint32_t size = 0;
            cVKFileSystem::AsyncRelease(loader.file, &data, &size, nullptr, false);
            loader.reading = false;
            loader.data = static_cast<uint8_t*>(data);
            loader.size = data != nullptr ? size : 0;
            loader.state = tAsyncLoader::kLoaded;
        }
        if (loader.state == tAsyncLoader::kLoaded || loader.state == tAsyncLoader::kDone) {
            finishLoader(loader);
            entry = nullptr;
        }
    }
    const auto freeEntry = []() -> tAsyncLoader** {
        for (tAsyncLoader*& entry : m_queue) {
            if (entry == nullptr) {
                return &entry;
            }
        }
        return nullptr;
    };
    if (freeEntry() == nullptr) {
        return true;
    }
    bool pending = false;
    for (auto& list : m_fileLoadList) {
        bool listPending = false;
        for (auto& owned : list) {
            tAsyncLoader& loader = *owned;
            if (loader.state == tAsyncLoader::kWaiting) {
                *freeEntry() = &loader;
                int size = 0;
                void* data = FEFastLoad::instance() != nullptr
                                 ? FEFastLoad::instance()->getData(loader.name, size)
                                 : nullptr;
                if (data != nullptr) {
                    loader.data = static_cast<uint8_t*>(data);
                    loader.size = static_cast<uint32_t>(size);
                    loader.state = tAsyncLoader::kLoaded;
                } else {
                    loader.reading =
                        cVKFileSystem::AsyncLoad(loader.file, loader.name, nullptr, nullptr,
                                                 kLoadFlags, false) != nullptr;
                    if (!loader.reading) {
                        HOSTReportProblem("characters: %s is not on the disc; it is left out",
                                          loader.name);
                    }
                    // A file that cannot be opened is done at the next pass.
                    loader.state = loader.reading ? tAsyncLoader::kLoading : tAsyncLoader::kLoaded;
                }
                if (freeEntry() == nullptr) {
                    return true;
                }
            }
            listPending = listPending || loader.state != tAsyncLoader::kDone;
        }
        if (!listPending) {
            list.clear();
        }
        pending = pending || listPending;
    }
    if (!pending) {
        destroyLoadLists();
    }
    return pending;
}

void cCharModelMan::loadNewModels(bool blocking) {
    // Requests change the caches the build thread reads: they wait for the
    // update after it has finished.
    if (buildThreadActive()) {
        m_requestDeferred = true;
        return;
    }
    m_requestDeferred = false;
    const bool wasInProgress = m_loadInProgress;
    if (!wasInProgress) {
        requestFiles();
    }
    if (!blocking) {
        m_loadInProgress = processFiles();
        if (m_loadInProgress) {
            return;
        }
        resolveAnimModel(m_isFrontend);
        if (wasInProgress) {
            loadNewModels(false);
        }
        return;
    }
    while (processFiles()) {
        SYNCTASK_run();
    }
    m_loadInProgress = false;
    resolveAnimModel(m_isFrontend);
    if (wasInProgress) {
        loadNewModels(true);
    }
}

void cCharModelMan::update() {
    if (resolveAnimModelIsDone()) {
        runPendingPurges();
        if (m_requestDeferred) {
            loadNewModels(false);
            return;
        }
    }
    const bool busy = processFiles();
    if (m_loadInProgress && !busy) {
        resolveAnimModel(m_isFrontend);
        m_loadInProgress = false;
        loadNewModels(false);
    }
}

}  // namespace Population
