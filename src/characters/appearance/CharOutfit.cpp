#include "characters/appearance/CharOutfit.h"

#include "characters/appearance/appearance_text.h"

namespace {

// Answers the preset-outfit query from the table and hands every other call
// to the services installed before it.
class cOutfitServices final : public cChainedGameDataServices {
public:
    const CharOutfit* mTable = nullptr;

    const tPresetOutfit* GetPresetOutfit(eCharacter character, eOutfit outfit) override {
        return mTable->getPresetOutfit(character, outfit);
    }
};

// Defined before the table so that it is destroyed after it: the table's
// destructor takes the link out again at exit.
cOutfitServices gOutfitServices;

void ReadCoordinate(cTextParser& parser, float (&coordinate)[3]) {
    for (float& value : coordinate) {
        value = parser.GetFloat();
    }
}

}  // namespace

CharOutfit gCharPresetOutfit;

CharOutfit::~CharOutfit() {
    if (mInstalled && &GameDataServices() == &gOutfitServices) {
        SetGameDataServices(gOutfitServices.mNext);
    }
    unload();
}

void CharOutfit::load() {
    appearance_text::ReadFile(kFile,
                              [this](const char* text, int length) { readOutfits(text, length); });
    if (!mInstalled) {
        gOutfitServices.mNext = &GameDataServices();
        gOutfitServices.mTable = this;
        SetGameDataServices(&gOutfitServices);
        mInstalled = true;
    }
}

void CharOutfit::unload() {
    for (int c = 0; c < kCharacters; ++c) {
        mOutfits[c].reset();
        mCount[c] = 0;
    }
}

void CharOutfit::readOutfits(const char* text, int length) {
    unload();
    if (text == nullptr || length <= 0) {
        return;
    }
    cTextParser parser;
    parser.Init(text, length);
    int capacity[kCharacters] = {};
    for (int c = 0; c < kCharacters; ++c) {
        capacity[c] = appearance_text::ClampCount(parser.GetInteger(), length);
        if (capacity[c] > 0) {
            mOutfits[c] = std::make_unique<tPresetOufit[]>(static_cast<size_t>(capacity[c]));
        }
    }
    parser.SkipLine();
    while (appearance_text::AtRow(parser)) {
        const int32_t character = parser.GetInteger();
        tPresetOufit outfit{};
        for (tPresetOutfitPart& part : outfit.parts) {
            part.mesh = parser.GetInteger();
            part.texture = parser.GetInteger();
            ReadCoordinate(parser, part.primary);
            ReadCoordinate(parser, part.secondary);
        }
        parser.SkipLine();
        if (character >= 0 && character < kCharacters && mCount[character] < capacity[character]) {
            mOutfits[character][mCount[character]++] = outfit;
        }
    }
}

const CharOutfit::tPresetOufit* CharOutfit::getPresetOutfit(eCharacter character,
                                                            eOutfit outfit) const {
    if (character < 0 || character >= kCharacters || outfit < 0 || outfit >= mCount[character]) {
        return nullptr;
    }
    return &mOutfits[character][outfit];
}

int CharOutfit::outfitCount(eCharacter character) const {
    return character >= 0 && character < kCharacters ? mCount[character] : 0;
}
