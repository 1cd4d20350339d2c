#pragma once

// UI movies from the disc. A movie is four files: the movie image (".vex")
// and constant table (".const") for the runtime, the geometry (".geo") and
// textures (".gsh") for the host. They come from a package, a BIG archive
// "data/fe/flash/..." + ".big" whose members are the short name with those
// extensions (each stored or Zindle-packed), or from four loose files.
// Loads run one at a time, one step per call: one read in flight and at
// most one unpacking step per frame. Finished movies go to the runtime at
// once or wait in the preload list; textures the runtime frees are
// destroyed one frame later, after the frame that may still draw them.

#include <cstdint>
#include <vector>

#include "core/files/VKFileSystem.h"
#include "core/string/VKString.h"
#include "ui/vex/VexFile.h"

class cVexAnimation;
struct tVexTextureInfo;

enum ePreloadState : int32_t {
    kPreloadNone = 0,      // handed to the runtime at once
    kPreloadOnce = 1,      // kept until the first request
    kPreloadReusable = 2,  // kept; each request copies the images
    kPreloadPacked = 3,    // kept packed; each request unpacks fresh images
};

struct tVexFileBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Which of a record's four files.
enum eVexMovieFile : int32_t {
    kVexFileMovie = 0,
    kVexFileConstants = 1,
    kVexFileGeometry = 2,
    kVexFileTextures = 3,
    kVexFileCount = 4,
};

struct tAsyncLoads {
    // The load states.
    enum : int32_t {
        kQueued = 0,
        kReadingPackage = 1,
        kTakeMovie = 2,
        kTakeConstants = 3,
        kTakeGeometry = 4,
        kTakeTextures = 5,
        kComplete = 6,
        kHeld = 7,
        kHandedOver = 8,
        kReadingMovie = 9,
        kReadingConstants = 10,
        kReadingGeometry = 11,
        kReadingTextures = 12,
    };

    int32_t state = kQueued;
    cVKString fullName;
    uint32_t hash = 0;
    cVKString shortName;
    VexSharedPtr<VexFile> movieFile;
    cVKAsyncFile asyncFile;
    tVexFileBuffer files[kVexFileCount];
    tVexFileBuffer package;
    ePreloadState preloadState = kPreloadNone;
    bool cancellable = false;
    // A read is open on `asyncFile`.
    bool reading = false;
};

// A textures file waiting for release; the buffer is freed with the record
// when owned.
struct tVexShapeInfo {
    uint8_t* data = nullptr;
    bool owned = false;
};

// The bytes of member SHORT + extension of a package image as stored (maybe
// Zindle-packed); null (and size 0) when the package is malformed or lacks
// it. Members are found without regard to case.
const uint8_t* FindVexPackageMember(const uint8_t* package, uint32_t packageSize,
                                    const char* shortName, const char* extension,
                                    uint32_t* memberSize);

class cVexMemoryLoadingIntegration {
public:
    // The fixed capacities of the lists.
    static constexpr size_t kMaxLoads = 64;
    static constexpr size_t kMaxAnimations = 64;

    explicit cVexMemoryLoadingIntegration(bool overlay);
    virtual ~cVexMemoryLoadingIntegration();
    cVexMemoryLoadingIntegration(const cVexMemoryLoadingIntegration&) = delete;
    cVexMemoryLoadingIntegration& operator=(const cVexMemoryLoadingIntegration&) = delete;

    // Null when served from the preload list, or when the load list is full
    // (the runtime's file, if any, then completes without images).
    tAsyncLoads* LoadAnimation(const char* fullName, VexSharedPtr<VexFile> file,
                               ePreloadState state, bool cancellable);
    void CheckAndCompleteAsyncLoad();
    bool IsLoadVectorClear() const { return mLoads.empty(); }
    void CancelAllLoads();
    void CancelLoad(tAsyncLoads* record);

    void ClearTextureFreeVector();
    static bool IsTextureVectorClear();

    // "data/fe/flash/" + "qox/" + name (or the name after a leading "../"),
    // lower case. False, and `out` empty, for a name that could leave the
    // UI folder: a ".." segment after that one leading "../", a leading "/"
    // or "\", ":", "|" or a control byte.
    static bool GenerateFullFilename(const char* name, cVKString& out);

    // The runtime's callbacks.
    static void* AllocateMemory(size_t size);
    static void FreeMemory(void* block);
    static void LoadAnimationFile(const char* name, VexSharedPtr<VexFile> file);
    static void LoadAnimationCompleted(const char* name, const char* target);
    static void FreeAnimation(void* animation);
    static void FreeConstantTable(void* table);
    static void* LoadTexture(void* animation, int id);
    static void FreeTexture(void* info);
    static void BindTexture(void* animation, int id, void* info);

    // Tells the runtime that `file` is complete; null images mark it failed.
    static void CompleteRuntimeFile(const VexSharedPtr<VexFile>& file, const tVexFileBuffer& movie,
                                    const tVexFileBuffer& constants, void* animation);

    const std::vector<tAsyncLoads*>& Loads() const { return mLoads; }
    const std::vector<tAsyncLoads*>& Preloads() const { return mPreloads; }
    const std::vector<cVexAnimation*>& Animations() const { return mAnimations; }

    static inline bool gOverlayMode = false;
    static inline bool mGCOnNextLoadComplete = false;
    static inline std::vector<tVexTextureInfo*> mTextureFreeVector;
    static inline std::vector<tVexTextureInfo*> mTextureReleaseVector;
    static inline std::vector<tVexShapeInfo*> mShapeFreeVector;
    static inline std::vector<tVexShapeInfo*> mShapeReleaseVector;

private:
    void StartLoad(tAsyncLoads* record);
    void StepLoad(tAsyncLoads* record);
    void CheckLoadingOperation(tAsyncLoads* record);
    void TakeMember(tAsyncLoads* record, eVexMovieFile which, const char* extension);
    void CompleteLoad(tAsyncLoads* record);
    void ResolveAnimation(tAsyncLoads* record);
    // A read that found nothing or failed: the runtime's file completes
    // without images and the record goes.
    void FailLoad(tAsyncLoads* record);
    bool StartLooseRead(tAsyncLoads* record, const char* extension, int32_t state);
    void RemoveLoad(tAsyncLoads* record);
    void FreePackage(tAsyncLoads* record);
    void DeleteRecord(tAsyncLoads* record);
    void StopRead(tAsyncLoads* record);
    int HeapFlag() const;

    std::vector<cVexAnimation*> mAnimations;
    std::vector<tAsyncLoads*> mLoads;
    std::vector<tAsyncLoads*> mPreloads;
    bool mOverlay = false;
};
