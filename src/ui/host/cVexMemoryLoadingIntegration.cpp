/*
 * Carries UI movies from disc to the runtime and back out again. LoadAnimation either serves a
 * request from a held preload or queues a record, and CheckAndCompleteAsyncLoad then moves one
 * record a single step per call, through a package or through loose files. CompleteLoad parks a
 * finished record in the preload list or passes it to ResolveAnimation, which builds the animation
 * and completes the runtime's file. The static callbacks reach the current instance through the
 * host. Freed textures and texture images pass through two pairs of static lists, so
 * ClearTextureFreeVector must keep being called for them to be destroyed.
 */
#include "ui/host/cVexMemoryLoadingIntegration.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/big/Big.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/hash/HashName.h"
#include "core/system/engine_memory.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexRuntime.h"

namespace {

using qz::core::filesys::AsyncOp;

// The capitals do not reach the file system: GenerateFullFilename puts the whole path in lower
// case.
constexpr const char* kUiFolder = "data/fe/FLASH/";
constexpr const char* kDefaultFolder = "qox/";
constexpr const char* kParentPrefix = "../";
// The images of a packed preload are unpacked here at each hand-over.
constexpr int kFlagUnpacked = 1;

// Unpacks Zindle data, or copies stored bytes, into a new buffer. A packed
// image that claims more than its stream can give, or does not decode, is
// refused ({null, 0}).
tVexFileBuffer UnpackImage(const uint8_t* data, uint32_t size, int flags, const char* what) {
    tVexFileBuffer out;
    if (data == nullptr) {
        return out;
    }
    // A size of 0 from DecompressSize marks bytes that are not packed, and these are copied as
    // they stand.
    const uint32_t expanded = DecompressSize(data, size);
    if (expanded == 0) {
        out.data = vexhost::NewBytes(size, flags, vexhost::kPackageAlignment);
        std::memcpy(out.data, data, size);
        out.size = size;
        return out;
    }
    qz::core::codec::ZindleHeader header;
    // The claimed size is tested against the most the stream could yield before anything is
    // allocated, so a false header cannot cause a huge request.
    if (!qz::core::codec::ReadZindleHeader(data, size, header) ||
        expanded > qz::core::codec::MaxZindleOutput(size, header.headerSize)) {
        HOSTReportProblem("UI package member %s claims more bytes than it holds; it is left out",
                          what);
        return out;
    }
    out.data = vexhost::NewBytes(expanded, flags, vexhost::kPackageAlignment);
    if (DecompressData(data, size, out.data, expanded) != expanded) {
        HOSTReportProblem("UI package member %s does not unpack; it is left out", what);
        delete[] out.data;
        // A new empty buffer is returned here because out.data still holds the pointer just
        // deleted.
        return {};
    }
    out.size = expanded;
    return out;
}

// Copies the bytes without looking at them, so packed data stays packed. Null data gives {null,
// 0}, which lets a missing member pass through as an empty file.
tVexFileBuffer CopyImage(const uint8_t* data, uint32_t size, int flags) {
    tVexFileBuffer out;
    if (data != nullptr) {
        out.data = vexhost::NewBytes(size, flags, vexhost::kPackageAlignment);
        std::memcpy(out.data, data, size);
        out.size = size;
    }
    return out;
}

// Clearing the struct makes a second call on the same variable harmless. Other copies of the
// struct still hold the old pointer, so just one of them may be freed.
void FreeBuffer(tVexFileBuffer& buffer) {
    delete[] buffer.data;
    buffer = {};
}

cVexMemoryLoadingIntegration* HostLoading() {
    cVexIntegration* host = VexHost();
    return host != nullptr ? host->GetMemoryLoadingIntegration() : nullptr;
}

// The part of a path after its last "/" or "\".
const char* FileNamePart(const char* path) {
    // "data/fe/flash/qox/main" gives "main". A path without a separator comes back whole, and one
    // that ends in a separator gives an empty name.
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

// Splits the rest of a name at both kinds of slash and refuses a segment that is exactly "..". For
// "a/../b" the slash at index 4 closes the segment that began at 2, which is "..", so the name is
// refused; "a..b" is one segment of four characters and passes.
bool IsSafeRest(const std::string& rest) {
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        return false;
    }
    size_t segmentStart = 0;
    // The loop runs one place past the last character so that the final segment, which has no
    // slash after it, is tested too.
    for (size_t i = 0; i <= rest.size(); ++i) {
        const bool end = i == rest.size();
        // Read as unsigned so that bytes above 0x7F do not turn negative and fail the test for
        // control bytes.
        const auto c = end ? '\0' : static_cast<unsigned char>(rest[i]);
        if (!end && (c < 0x20 || c == 0x7F || c == ':' || c == '|')) {
            return false;
        }
        if (end || c == '/' || c == '\\') {
            if (rest.compare(segmentStart, i - segmentStart, "..") == 0 && i - segmentStart == 2) {
                return false;
            }
            segmentStart = i + 1;
        }
    }
    return true;
}

}  // namespace

const uint8_t* FindVexPackageMember(const uint8_t* package, uint32_t packageSize,
                                    const char* shortName, const char* extension,
                                    uint32_t* memberSize) {
    *memberSize = 0;
    if (package == nullptr) {
        return nullptr;
    }
    const qz::core::Big archive(package, packageSize);
    if (!archive.IsValid()) {
        return nullptr;
    }
    // The short name "main" with ".vex" looks up "main.vex". The result lies in the caller's
    // package image, so it must be used or copied before that buffer is freed.
    const std::string member = std::string(shortName) + extension;
    return static_cast<const uint8_t*>(archive.Locate(member.c_str(), memberSize));
}

// LoadAnimation and ResolveAnimation test the load and animation lists against these limits before
// they add to them.
cVexMemoryLoadingIntegration::cVexMemoryLoadingIntegration(bool overlay) : mOverlay(overlay) {
    mAnimations.reserve(kMaxAnimations);
    mLoads.reserve(kMaxLoads);
    mPreloads.reserve(kMaxLoads);
}

cVexMemoryLoadingIntegration::~cVexMemoryLoadingIntegration() {
    // Everything waiting for release goes at once: nothing draws any more.
    ClearTextureFreeVector();
    // The first call destroys the release lists and swaps the waiting lists into their place; this
    // second one destroys those.
    ClearTextureFreeVector();
    // CancelLoad takes the record out of mLoads, which is what ends this loop.
    while (!mLoads.empty()) {
        CancelLoad(mLoads.back());
    }
    for (tAsyncLoads* record : mPreloads) {
        FreePackage(record);
        DeleteRecord(record);
    }
    mPreloads.clear();
}

int cVexMemoryLoadingIntegration::HeapFlag() const {
    return vexhost::HeapFlag(mOverlay);
}

bool cVexMemoryLoadingIntegration::GenerateFullFilename(const char* name, cVKString& out) {
    out = cVKString("");
    if (name == nullptr) {
        return false;
    }
    std::string rest = name;
    std::string full = kUiFolder;
    // "Main" becomes "data/fe/flash/qox/main", while "../Shared/Menu" drops the prefix and the
    // default folder and becomes "data/fe/flash/shared/menu".
    if (rest.compare(0, 3, kParentPrefix) == 0) {
        rest.erase(0, 3);
    } else {
        full += kDefaultFolder;
    }
    // Tested after the one prefix is gone, so "../../x" is refused: what remains is "../x", whose
    // first segment is "..".
    if (!IsSafeRest(rest)) {
        return false;
    }
    full += rest;
    std::transform(full.begin(), full.end(), full.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out = cVKString(full.c_str());
    return true;
}

tAsyncLoads* cVexMemoryLoadingIntegration::LoadAnimation(const char* fullName,
                                                         VexSharedPtr<VexFile> file,
                                                         ePreloadState state, bool cancellable) {
    // Held preloads are found by this hash of the full name. LoadAnimationFile passes a lower-case
    // path, so "Main" and "main" reach the same preload.
    const uint32_t hash = GetHashValue32(fullName);
    for (size_t i = 0; i < mPreloads.size(); ++i) {
        tAsyncLoads* held = mPreloads[i];
        if (held->hash != hash) {
            continue;
        }
        // ResolveAnimation completes whatever file the record points at, so the requester's file
        // is put in first. The record's own preload state decides how the images are handed over;
        // the state argument plays no part here.
        held->movieFile = file;
        ResolveAnimation(held);
        // A preload kept for one request has given its buffers away by now, so the record goes.
        // The other kinds stay listed and just let go of the requester's file.
        if (held->preloadState == kPreloadOnce) {
            mPreloads.erase(mPreloads.begin() + std::ptrdiff_t(i));
            DeleteRecord(held);
        } else {
            held->movieFile = VexSharedPtr<VexFile>();
        }
        return nullptr;
    }
    if (mLoads.size() >= kMaxLoads) {
        HOSTReportProblem("UI movie %s: the load list is full; the movie is not loaded", fullName);
        // Completing the file without images tells the runtime that the movie failed, so it is not
        // left waiting for a load that was never queued.
        CompleteRuntimeFile(file, {}, {}, nullptr);
        return nullptr;
    }
    auto* record = new (HeapFlag()) tAsyncLoads();
    if (record == nullptr) {
        vexhost::OutOfMemory("load record", sizeof(tAsyncLoads));
    }
    record->fullName = cVKString(fullName);
    record->hash = hash;
    record->shortName = cVKString(FileNamePart(fullName));
    record->movieFile = file;
    record->preloadState = state;
    record->cancellable = cancellable;
    mLoads.push_back(record);
    return record;
}

// Looks first for a load already under way, and starts a queued one when there is none. New
// records join at the end of the list, so queued movies start in the order of their requests.
void cVexMemoryLoadingIntegration::CheckAndCompleteAsyncLoad() {
    for (tAsyncLoads* record : mLoads) {
        const int32_t s = record->state;
        // The two ranges cover states 1 to 6 and 9 to 12. They leave out kQueued, which the second
        // loop handles, and kHeld and kHandedOver, which need no more steps.
        if ((s >= tAsyncLoads::kReadingPackage && s <= tAsyncLoads::kComplete) ||
            (s >= tAsyncLoads::kReadingMovie && s <= tAsyncLoads::kReadingTextures)) {
            StepLoad(record);
            // The return must follow at once: the step may have erased the record from mLoads and
            // deleted it, which makes the loop's iterator and the pointer invalid. The same holds
            // after StartLoad below.
            return;
        }
    }
    for (tAsyncLoads* record : mLoads) {
        if (record->state == tAsyncLoads::kQueued) {
            StartLoad(record);
            return;
        }
    }
}

void cVexMemoryLoadingIntegration::StartLoad(tAsyncLoads* record) {
    const std::string package = std::string(record->fullName.c_str()) + ".big";
    // A size of -1 stands for no package and leads to the loose files. An existing package of 0
    // bytes still takes the package path.
    const int size = VKFILE_exists(package.c_str()) ? VKFILE_size(package.c_str()) : -1;
    if (size >= 0) {
        // From the top of the MEM1 heap: the buffer goes as soon as the last
        // member is taken.
        record->package.data =
            vexhost::NewBytes(uint32_t(size), vexhost::kFlagMem1Top, vexhost::kPackageAlignment);
        record->package.size = uint32_t(size);
        if (cVKFileSystem::AsyncLoadAt(record->asyncFile, package.c_str(), record->package.data,
                                       record->package.size, nullptr, 0, false, 0,
                                       nullptr) == nullptr) {
            // FailLoad deletes the record, so nothing may touch it afterwards.
            FailLoad(record);
            return;
        }
        // StopRead does nothing unless this is set, so it must be true from the moment the read is
        // open.
        record->reading = true;
        record->state = tAsyncLoads::kReadingPackage;
        return;
    }
    StartLooseRead(record, ".vex", tAsyncLoads::kReadingMovie);
}

// Opens the next loose file on the record's single asyncFile, so the previous read must have been
// released. No buffer is passed; the one the file system returns is picked up at AsyncRelease.
// When this returns false the record is already deleted and the caller must leave it alone.
bool cVexMemoryLoadingIntegration::StartLooseRead(tAsyncLoads* record, const char* extension,
                                                  int32_t state) {
    const std::string name = std::string(record->fullName.c_str()) + extension;
    record->state = state;
    if (cVKFileSystem::AsyncLoad(record->asyncFile, name.c_str(), nullptr, nullptr,
                                 cVKFileSystem::kFlagAlign128 | vexhost::kFlagMem1,
                                 false) == nullptr) {
        FailLoad(record);
        return false;
    }
    record->reading = true;
    return true;
}

// The package states take one member per call and then complete the load. The reading states fall
// to the default case, which polls the open read.
void cVexMemoryLoadingIntegration::StepLoad(tAsyncLoads* record) {
    switch (record->state) {
        case tAsyncLoads::kTakeMovie:
            TakeMember(record, kVexFileMovie, ".vex");
            break;
        case tAsyncLoads::kTakeConstants:
            TakeMember(record, kVexFileConstants, ".const");
            break;
        case tAsyncLoads::kTakeGeometry:
            TakeMember(record, kVexFileGeometry, ".geo");
            break;
        case tAsyncLoads::kTakeTextures:
            TakeMember(record, kVexFileTextures, ".gsh");
            break;
        case tAsyncLoads::kComplete:
            CompleteLoad(record);
            break;
        default:
            CheckLoadingOperation(record);
            break;
    }
}

void cVexMemoryLoadingIntegration::TakeMember(tAsyncLoads* record, eVexMovieFile which,
                                              const char* extension) {
    const std::string member = std::string(record->shortName.c_str()) + extension;
    uint32_t size = 0;
    // A missing member comes back as null and leaves its file empty; the load carries on with the
    // next one.
    const uint8_t* data = FindVexPackageMember(record->package.data, record->package.size,
                                               record->shortName.c_str(), extension, &size);
    if (which == kVexFileTextures) {
        // Textures always live in MEM2 and are always unpacked.
        record->files[which] = UnpackImage(data, size, vexhost::kFlagMem2, member.c_str());
    } else if (record->preloadState == kPreloadPacked) {
        // The bytes are kept as stored, to save memory while the movie is held; ResolveAnimation
        // unpacks them for each request.
        record->files[which] = CopyImage(data, size, HeapFlag());
    } else {
        record->files[which] = UnpackImage(data, size, HeapFlag(), member.c_str());
    }
    // Relies on the order of the enum: kTakeMovie (2) leads through 3, 4 and 5 to kComplete (6). A
    // state put between these would become a step of its own.
    ++record->state;
}

// Cancels and releases an open read, and does nothing when there is none. It must run before the
// package buffer is freed, since the read may still be writing there and the pointer is compared
// below.
void cVexMemoryLoadingIntegration::StopRead(tAsyncLoads* record) {
    if (!record->reading) {
        return;
    }
    cVKFileSystem::AsyncCancel(record->asyncFile);
    void* buffer = nullptr;
    cVKFileSystem::AsyncRelease(record->asyncFile, &buffer, nullptr, nullptr, false);
    record->reading = false;
    // A loose read's buffer is the file system's; the package's is ours.
    if (buffer != nullptr && buffer != record->package.data) {
        delete[] static_cast<uint8_t*>(buffer);
    }
}

void cVexMemoryLoadingIntegration::CheckLoadingOperation(tAsyncLoads* record) {
    const int status = cVKFileSystem::AsyncGetStatus(record->asyncFile);
    // Still under way: the state is unchanged, so the next call polls again.
    if (status == AsyncOp::kStatusBusy) {
        return;
    }
    if (status != AsyncOp::kStatusDone) {
        HOSTReportProblem("UI movie %s could not be read; it is not shown",
                          record->fullName.c_str());
        StopRead(record);
        FailLoad(record);
        return;
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    // The read is released before the switch because the loose states open the next file on the
    // same asyncFile.
    cVKFileSystem::AsyncRelease(record->asyncFile, &buffer, &size, nullptr, false);
    record->reading = false;
    if (buffer == nullptr || size == 0) {
        // The package buffer is left for FailLoad to free; deleting it here as well would free it
        // twice.
        if (buffer != record->package.data) {
            delete[] static_cast<uint8_t*>(buffer);
        }
        FailLoad(record);
        return;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    switch (record->state) {
        case tAsyncLoads::kReadingPackage:
            // The size that was delivered replaces the size that was asked for, so the archive
            // lookup stays within the bytes read.
            record->package.size = size;
            record->state = tAsyncLoads::kTakeMovie;
            break;
        case tAsyncLoads::kReadingMovie:
            record->files[kVexFileMovie] = {bytes, size};
            // The file just read is stored in the record first, so that a failed start of the next
            // read frees it with the record.
            StartLooseRead(record, ".const", tAsyncLoads::kReadingConstants);
            break;
        case tAsyncLoads::kReadingConstants:
            record->files[kVexFileConstants] = {bytes, size};
            StartLooseRead(record, ".geo", tAsyncLoads::kReadingGeometry);
            break;
        case tAsyncLoads::kReadingGeometry: {
            record->files[kVexFileGeometry] = {bytes, size};
            const std::string textures = std::string(record->fullName.c_str()) + ".gsh";
            // Textures are optional. Testing for the file first lets a movie without them
            // complete, where a failed read would drop the whole movie.
            if (VKFILE_exists(textures.c_str())) {
                StartLooseRead(record, ".gsh", tAsyncLoads::kReadingTextures);
            } else {
                CompleteLoad(record);
            }
            break;
        }
        case tAsyncLoads::kReadingTextures:
            record->files[kVexFileTextures] = {bytes, size};
            CompleteLoad(record);
            break;
        default:
            // No state claims these bytes, so they are freed here.
            delete[] bytes;
            break;
    }
}

// Expects that no read is open, since the package is freed before DeleteRecord would stop one. The
// runtime is told first, while the record still holds its file.
void cVexMemoryLoadingIntegration::FailLoad(tAsyncLoads* record) {
    CompleteRuntimeFile(record->movieFile, {}, {}, nullptr);
    RemoveLoad(record);
    FreePackage(record);
    DeleteRecord(record);
}

void cVexMemoryLoadingIntegration::CompleteLoad(tAsyncLoads* record) {
    record->state = tAsyncLoads::kHeld;
    RemoveLoad(record);
    if (record->preloadState != kPreloadNone) {
        mPreloads.push_back(record);
    } else {
        ResolveAnimation(record);
    }
    // The members have been copied out by now. This comes before DeleteRecord, which would free
    // the package without consolidating the heaps.
    FreePackage(record);
    if (record->preloadState == kPreloadNone) {
        DeleteRecord(record);
    }
}

// Gathers the four images according to the preload state, builds the animation and completes the
// runtime's file. The two flags record who owns what: freeGeometry says the geometry buffer must
// be freed here, and ownsTextures says the animation takes the textures over. Otherwise the
// textures are lent, and the record must outlive the animations made from it.
void cVexMemoryLoadingIntegration::ResolveAnimation(tAsyncLoads* record) {
    tVexFileBuffer movie;
    tVexFileBuffer constants;
    tVexFileBuffer geometry;
    tVexFileBuffer* const own = record->files;
    bool freeGeometry = true;
    bool ownsTextures = false;
    switch (record->preloadState) {
        case kPreloadReusable:
            // The movie and constants are copied because each request gives its pair away. The
            // geometry is just read while the animation is built, so the record's own buffer
            // serves and must not be freed.
            movie = CopyImage(own[kVexFileMovie].data, own[kVexFileMovie].size, HeapFlag());
            constants =
                CopyImage(own[kVexFileConstants].data, own[kVexFileConstants].size, HeapFlag());
            geometry = own[kVexFileGeometry];
            freeGeometry = false;
            break;
        case kPreloadPacked: {
            const char* name = record->shortName.c_str();
            movie =
                UnpackImage(own[kVexFileMovie].data, own[kVexFileMovie].size, kFlagUnpacked, name);
            constants = UnpackImage(own[kVexFileConstants].data, own[kVexFileConstants].size,
                                    kFlagUnpacked, name);
            geometry = UnpackImage(own[kVexFileGeometry].data, own[kVexFileGeometry].size,
                                   kFlagUnpacked, name);
            break;
        }
        default:
            // The animation takes the record's buffers over.
            movie = own[kVexFileMovie];
            constants = own[kVexFileConstants];
            geometry = own[kVexFileGeometry];
            ownsTextures = true;
            // Emptied so that DeleteRecord does not free buffers that now belong to the animation
            // or the runtime.
            own[kVexFileMovie] = {};
            own[kVexFileConstants] = {};
            own[kVexFileGeometry] = {};
            break;
    }
    tVexFileBuffer textures = own[kVexFileTextures];
    if (ownsTextures) {
        own[kVexFileTextures] = {};
    }
    record->state = tAsyncLoads::kHandedOver;
    if (!record->movieFile || mAnimations.size() >= kMaxAnimations) {
        if (record->movieFile) {
            HOSTReportProblem("UI movie %s: too many movies are loaded; it is not shown",
                              record->fullName.c_str());
        }
        // Nobody waits for it, or there is no room: the images go.
        CompleteRuntimeFile(record->movieFile, {}, {}, nullptr);
        FreeBuffer(movie);
        FreeBuffer(constants);
        // The geometry of a reusable preload still belongs to the record, as do lent textures, so
        // both are spared.
        if (freeGeometry) {
            FreeBuffer(geometry);
        }
        if (ownsTextures) {
            FreeBuffer(textures);
        }
        return;
    }
    auto* animation = new (HeapFlag()) cVexAnimation(
        record->shortName.c_str(), reinterpret_cast<char*>(movie.data),
        reinterpret_cast<char*>(constants.data), geometry.data, geometry.size,
        reinterpret_cast<char*>(textures.data), textures.size, ownsTextures, mOverlay);
    if (animation == nullptr) {
        vexhost::OutOfMemory("animation", sizeof(cVexAnimation));
    }
    // The buffer goes as soon as the constructor returns, so the animation must not keep pointers
    // into it.
    if (freeGeometry) {
        FreeBuffer(geometry);
    }
    // Listed before the runtime hears of it, because FreeAnimation and FreeConstantTable work on
    // this list.
    mAnimations.push_back(animation);
    CompleteRuntimeFile(record->movieFile, movie, constants, animation);
}

// An empty file pointer is accepted and ignored, so a preload that nobody has asked for can fail
// or complete through the same path.
void cVexMemoryLoadingIntegration::CompleteRuntimeFile(const VexSharedPtr<VexFile>& file,
                                                       const tVexFileBuffer& movie,
                                                       const tVexFileBuffer& constants,
                                                       void* animation) {
    if (!file) {
        return;
    }
    VexLoader* loader = VexRuntimeLoader();
    if (loader == nullptr) {
        return;
    }
    loader->CompleteLoad(file.Get(), VexImageView{movie.data, movie.size},
                         VexImageView{constants.data, constants.size}, animation);
}

// Takes the record off the list without deleting it; a record that is not listed changes nothing.
void cVexMemoryLoadingIntegration::RemoveLoad(tAsyncLoads* record) {
    mLoads.erase(std::remove(mLoads.begin(), mLoads.end(), record), mLoads.end());
}

void cVexMemoryLoadingIntegration::FreePackage(tAsyncLoads* record) {
    if (record->package.data != nullptr) {
        FreeBuffer(record->package);
        engine_memory::ConsolidateGeneralHeaps();
    }
}

// Stops the read before its target buffers are freed. The record is not taken off any list here,
// so callers must do that themselves.
void cVexMemoryLoadingIntegration::DeleteRecord(tAsyncLoads* record) {
    StopRead(record);
    for (tVexFileBuffer& file : record->files) {
        FreeBuffer(file);
    }
    FreeBuffer(record->package);
    delete record;
}

void cVexMemoryLoadingIntegration::CancelAllLoads() {
    // Runs backwards because CancelLoad erases from the list. With three loads it visits indices
    // 2, 1 and 0, and erasing one leaves those still to come in place.
    for (size_t i = mLoads.size(); i > 0; --i) {
        if (mLoads[i - 1]->cancellable) {
            CancelLoad(mLoads[i - 1]);
        }
    }
}

void cVexMemoryLoadingIntegration::CancelLoad(tAsyncLoads* record) {
    // Whatever the state, the record frees what it holds: an open read, the
    // package (with the consolidation) and the images taken so far.
    StopRead(record);
    FreePackage(record);
    RemoveLoad(record);
    DeleteRecord(record);
}

// Destroys what the previous call set aside, then sets aside what was freed since. A texture given
// to FreeTexture is moved by the next call and destroyed by the one after it.
void cVexMemoryLoadingIntegration::ClearTextureFreeVector() {
    for (tVexTextureInfo* info : mTextureReleaseVector) {
        // Without a graphics manager or a valid id there is no texture to remove, but the record
        // is still deleted.
        if (TheGraphicsMan != nullptr && info->id >= 0) {
            TheGraphicsMan->RemoveTexture(info->id);
        }
        delete info;
    }
    mTextureReleaseVector.clear();
    for (tVexShapeInfo* info : mShapeReleaseVector) {
        if (info->owned) {
            delete[] info->data;
        }
        delete info;
    }
    mShapeReleaseVector.clear();
    // The release lists were just cleared, so the swap also leaves the free lists empty for the
    // next frame.
    mTextureReleaseVector.swap(mTextureFreeVector);
    mShapeReleaseVector.swap(mShapeFreeVector);
}

// After a FreeTexture this turns true again once ClearTextureFreeVector has run twice.
bool cVexMemoryLoadingIntegration::IsTextureVectorClear() {
    return mTextureFreeVector.empty() && mTextureReleaseVector.empty();
}

void* cVexMemoryLoadingIntegration::AllocateMemory(size_t size) {
    // A request for 0 bytes gets one byte, so the runtime still receives a real block. It is
    // allocated as an array to match the delete[] in FreeMemory.
    auto* block = new (vexhost::HeapFlag(gOverlayMode)) uint8_t[size != 0 ? size : 1];
    if (block == nullptr) {
        // The runtime never tests for null.
        vexhost::OutOfMemory("UI runtime block", size);
    }
    return block;
}

void cVexMemoryLoadingIntegration::FreeMemory(void* block) {
    delete[] static_cast<uint8_t*>(block);
}

void cVexMemoryLoadingIntegration::LoadAnimationFile(const char* name, VexSharedPtr<VexFile> file) {
    cVKString full;
    cVexMemoryLoadingIntegration* loading = HostLoading();
    if (!GenerateFullFilename(name, full) || loading == nullptr) {
        HOSTReportProblem("UI movie name \"%s\" is refused; the movie is not loaded",
                          name != nullptr ? name : "");
        // A refused name and an absent host both end here, and the file is completed as failed so
        // that the runtime does not wait for it.
        CompleteRuntimeFile(file, {}, {}, nullptr);
        return;
    }
    loading->LoadAnimation(full.c_str(), file, kPreloadNone, true);
}

void cVexMemoryLoadingIntegration::LoadAnimationCompleted(const char* name, const char*) {
    if (mGCOnNextLoadComplete) {
        // Cleared first, so one request leads to one collection, which runs before the script is
        // told of the load.
        mGCOnNextLoadComplete = false;
        VexPartialGarbageCollection();
    }
    VexCallFunction("_level0._root.gblLoadComplete", nullptr, 0, nullptr, 1,
                    name != nullptr ? name : "");
}

void cVexMemoryLoadingIntegration::FreeAnimation(void* handle) {
    auto* animation = static_cast<cVexAnimation*>(handle);
    if (animation == nullptr) {
        return;
    }
    // Textures the animation owns are queued rather than freed, so the image outlives the
    // animation until the second ClearTextureFreeVector call. Lent textures belong to a preload
    // record and are left alone.
    if (animation->mTextures != nullptr && animation->mOwnsTextures) {
        auto* info = new (vexhost::HeapFlag(animation->mOverlay)) tVexShapeInfo();
        if (info == nullptr) {
            vexhost::OutOfMemory("release record", sizeof(tVexShapeInfo));
        }
        info->data = reinterpret_cast<uint8_t*>(animation->mTextures);
        info->owned = true;
        mShapeFreeVector.push_back(info);
        animation->mTextures = nullptr;
    }
    if (cVexMemoryLoadingIntegration* loading = HostLoading()) {
        // Unlisted before the delete, so that FreeConstantTable does not walk over a dead
        // animation.
        auto& list = loading->mAnimations;
        list.erase(std::remove(list.begin(), list.end(), animation), list.end());
    }
    delete animation;
}

void cVexMemoryLoadingIntegration::FreeConstantTable(void* table) {
    cVexMemoryLoadingIntegration* loading = HostLoading();
    if (loading == nullptr) {
        return;
    }
    // The table pointer does not say whose it is, so each animation is asked until one reports
    // that it has freed it.
    for (cVexAnimation* animation : loading->mAnimations) {
        if (animation->FreeConstantTable(static_cast<char*>(table))) {
            return;
        }
    }
}

void* cVexMemoryLoadingIntegration::LoadTexture(void* handle, int id) {
    auto* animation = static_cast<cVexAnimation*>(handle);
    // ShapeFile takes its size as an int, so a larger image is refused before the cast below.
    if (animation == nullptr || animation->mTextures == nullptr || TheGraphicsMan == nullptr ||
        animation->mTexturesSize > uint32_t(INT32_MAX)) {
        return nullptr;
    }
    char wanted[16];
    // Entries are named by the decimal id, so id 12 looks for "12". The longest int,
    // "-2147483648", needs 12 bytes with its terminator and fits.
    std::snprintf(wanted, sizeof wanted, "%d", id);
    const auto* image = reinterpret_cast<const unsigned char*>(animation->mTextures);
    const KilnShape::ShapeFile file(image, static_cast<int>(animation->mTexturesSize));
    for (int i = 0; i < file.GetEntryCount(); ++i) {
        int offset = 0;
        int size = 0;
        const char* name = nullptr;
        file.GetEntry(i, offset, size, name);
        // Unnamed and empty entries are passed over; the first usable match decides the result,
        // even when adding the texture fails.
        if (name == nullptr || std::strcmp(name, wanted) != 0 || size <= 0) {
            continue;
        }
        const KilnShape::Shape shape = KilnShape::Shape::InImage(image + offset, size);
        const int texture = TheGraphicsMan->AddTexture(&shape, wanted, GM_TEXLOCK_NONE, false, -1);
        if (texture < 0) {
            return nullptr;
        }
        // The record goes to the runtime as its texture handle and comes back through FreeTexture,
        // which queues it for deletion.
        auto* info = new (vexhost::HeapFlag(animation->mOverlay)) tVexTextureInfo();
        if (info == nullptr) {
            vexhost::OutOfMemory("texture record", sizeof(tVexTextureInfo));
        }
        info->id = texture;
        info->width = static_cast<float>(TheGraphicsMan->GetTextureWidth(texture));
        info->height = static_cast<float>(TheGraphicsMan->GetTextureHeight(texture));
        return info;
    }
    return nullptr;
}

// The texture is only queued, since the current frame may still draw with it.
void cVexMemoryLoadingIntegration::FreeTexture(void* info) {
    if (info != nullptr) {
        mTextureFreeVector.push_back(static_cast<tVexTextureInfo*>(info));
    }
}

void cVexMemoryLoadingIntegration::BindTexture(void* handle, int id, void* info) {
    auto* animation = static_cast<cVexAnimation*>(handle);
    if (animation != nullptr && animation->mGeometry != nullptr) {
        animation->mGeometry->BindTexture(id, static_cast<tVexTextureInfo*>(info));
    }
}
