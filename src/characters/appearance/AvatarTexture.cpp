#include "characters/appearance/AvatarTexture.h"

#include <cstdio>

#include "core/files/VKFileSystem.h"
#include "core/files/big/BigFile.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"

AvatarTexture gAvatarTexture;

namespace {

const tARGB kWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

AvatarTexture::AvatarTexture() {
    for (int player = 0; player < kPlayers; ++player) {
        mAvatarId[player] = -1;
        mTextureId[player] = -1;
        mColour[player] = kWhite;
    }
}

AvatarTexture::~AvatarTexture() = default;

void AvatarTexture::setAvatarId(int player0, int player1) {
    if (player0 == mAvatarId[0] && player1 == mAvatarId[1]) {
        return;
    }
    reset();
    mAvatarId[0] = player0;
    mAvatarId[1] = player1;
    cBigFile archive(kArchive, 0);
    for (int player = 0; player < kPlayers; ++player) {
        if (mAvatarId[player] >= 0) {
            loadAvatar(player);
        }
    }
}

void AvatarTexture::loadAvatar(int player) {
    char name[32];
    std::snprintf(name, sizeof(name), "big:avatar_%02d.gsh", mAvatarId[player]);
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileLoad_Uncompress(&buffer, name, &size, nullptr, 0x4100) || buffer == nullptr) {
        HOSTReportProblem("%s is not on the disc; player %d has no avatar", name, player + 1);
        return;
    }
    const KilnShape::ShapeFile shapes(buffer, size <= INT32_MAX ? static_cast<int>(size) : 0);
    int offset = 0;
    int length = 0;
    const char* entryName = nullptr;
    if (size <= INT32_MAX && shapes.GetEntryCount() > 0) {
        shapes.GetEntry(0, offset, length, entryName);
        const KilnShape::Shape shape =
            KilnShape::Shape::InImage(static_cast<const unsigned char*>(buffer) + offset, length);
        const int id = TheGraphicsMan != nullptr
                           ? TheGraphicsMan->AddTexture(&shape, name + 4,
                                                        static_cast<eGMTexLockType>(0), true, -1)
                           : -1;
        if (id >= 0) {
            const KilnShape::ARGB texel = shape.ReadARGBPixel(0, 0, 0);
            mTextureId[player] = id;
            mColour[player] =
                tARGB(1.0f, texel.red / 255.0f, texel.green / 255.0f, texel.blue / 255.0f);
        }
    }
    if (mTextureId[player] < 0) {
        HOSTReportProblem("%s holds no picture; player %d has no avatar", name, player + 1);
    }
    delete[] static_cast<uint8_t*>(buffer);
}

void AvatarTexture::reset() {
    for (int player = 0; player < kPlayers; ++player) {
        if (mTextureId[player] >= 0 && TheGraphicsMan != nullptr) {
            TheGraphicsMan->RemoveTexture(mTextureId[player]);
        }
        mTextureId[player] = -1;
        mAvatarId[player] = -1;
        mColour[player] = kWhite;
    }
}

int AvatarTexture::getAvatarTexture(unsigned int player) const {
    return player < kPlayers ? mTextureId[player] : -1;
}

const tARGB& AvatarTexture::getAvatarColor(unsigned int player) const {
    return player < kPlayers ? mColour[player] : kWhite;
}

int AvatarTexture::getAvatarId(unsigned int player) const {
    return player < kPlayers ? mAvatarId[player] : -1;
}
