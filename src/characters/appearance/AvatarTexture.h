#pragma once

// The two players' avatar pictures, registered as textures, and the colour
// of each picture's first texel, which the dancer effects tint with.

#include <cstdint>

#include "core/math/ARGBColour.h"

class AvatarTexture {
public:
    static constexpr int kPlayers = 2;
    static constexpr const char* kArchive = "data/textures/avatars.big";

    AvatarTexture();
    ~AvatarTexture();
    AvatarTexture(const AvatarTexture&) = delete;
    AvatarTexture& operator=(const AvatarTexture&) = delete;

    // Loads both players' avatars when either id changed; an id below 0, or
    // an avatar missing from the archive, leaves that player without texture
    // and white.
    void setAvatarId(int player0, int player1);
    // Removes both textures: ids -1, colours white.
    void reset();
    int getAvatarTexture(unsigned int player) const;
    const tARGB& getAvatarColor(unsigned int player) const;
    int getAvatarId(unsigned int player) const;

private:
    void loadAvatar(int player);

    int mAvatarId[kPlayers];
    int mTextureId[kPlayers];
    tARGB mColour[kPlayers];
};

extern AvatarTexture gAvatarTexture;
