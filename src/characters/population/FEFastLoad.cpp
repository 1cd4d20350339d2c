#include "characters/population/FEFastLoad.h"

#include <cstdio>
#include <cstring>

#include "core/files/big/Big.h"
#include "gamedata/backend/CommonBE.h"

namespace Population {

FEFastLoad* FEFastLoad::mInstance = nullptr;
FEFastLoad::FrontEndQuery FEFastLoad::sFrontEndQuery = nullptr;

namespace {

// The archives live in MEM2, as every character file does.
constexpr int kArchiveFlags = 0x4100;
constexpr int kMemberFlags = 0x8100;
constexpr size_t kDevicePrefix = 4;  // "big:"

}  // namespace

void FEFastLoad::SetFrontEndQuery(FrontEndQuery query) {
    sFrontEndQuery = query;
}

bool FEFastLoad::inFrontEnd() {
    return sFrontEndQuery != nullptr && sFrontEndQuery();
}

void FEFastLoad::create() {
    if (mInstance == nullptr) {
        mInstance = new FEFastLoad();
    }
}

void FEFastLoad::destroy() {
    delete mInstance;
    mInstance = nullptr;
}

FEFastLoad::~FEFastLoad() {
    purge();
}

void FEFastLoad::preload(eCharacter character) {
    if (!inFrontEnd() || mCharacter != kCharacterNone) {
        return;
    }
    const char* name = cCommonBE::getCharacterNameByID(character);
    if (name == nullptr) {
        return;
    }
    mCharacter = character;
    char path[96];
    std::snprintf(path, sizeof(path), "data/char/%s_mdlngc.big", name);
    mModel.reading = cVKFileSystem::AsyncLoad(mModel.read, path, nullptr, nullptr, kArchiveFlags,
                                              false) != nullptr;
    std::snprintf(path, sizeof(path), "data/char/%s_texngc.big", name);
    mTexture.reading = cVKFileSystem::AsyncLoad(mTexture.read, path, nullptr, nullptr,
                                                kArchiveFlags, false) != nullptr;
}

bool FEFastLoad::tArchive::available() {
    return view != nullptr || (reading && cVKFileSystem::AsyncGetStatus(read) ==
                                              qz::core::filesys::AsyncOp::kStatusDone);
}

void FEFastLoad::tArchive::open() {
    if (view != nullptr) {
        return;
    }
    void* image = nullptr;
    cVKFileSystem::AsyncRelease(read, &image, &size, nullptr, false);
    reading = false;
    data = static_cast<uint8_t*>(image);
    view = std::make_unique<qz::core::Big>(data, data != nullptr ? size : 0);
}

void FEFastLoad::tArchive::release() {
    if (reading) {
        // A read still running is stopped before its buffer is let go.
        cVKFileSystem::AsyncCancel(read);
        void* image = nullptr;
        cVKFileSystem::AsyncRelease(read, &image, nullptr, nullptr, false);
        data = static_cast<uint8_t*>(image);
        reading = false;
    }
    view.reset();
    delete[] data;
    data = nullptr;
    size = 0;
}

bool FEFastLoad::isPreloaded() {
    return mModel.available() && mTexture.available();
}

void* FEFastLoad::getData(const char* name, int& size) {
    size = 0;
    if (!inFrontEnd() || mCharacter == kCharacterNone || name == nullptr ||
        std::strlen(name) < kDevicePrefix || !isPreloaded()) {
        return nullptr;
    }
    mModel.open();
    mTexture.open();
    const char* mnf = std::strstr(name + 1, ".mnf");
    const qz::core::Big* view = mnf != nullptr ? mModel.view.get() : mTexture.view.get();
    void* member = nullptr;
    uint32_t length = 0;
    if (!FileLoad_Uncompress(&member, name + kDevicePrefix, &length, view, kMemberFlags) ||
        member == nullptr) {
        return nullptr;
    }
    if (length > INT32_MAX) {
        delete[] static_cast<uint8_t*>(member);
        return nullptr;
    }
    size = static_cast<int>(length);
    return member;
}

void FEFastLoad::purge() {
    mCharacter = kCharacterNone;
    mModel.release();
    mTexture.release();
}

}  // namespace Population
