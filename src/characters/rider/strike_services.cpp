#include "characters/rider/strike_services.h"

#include "gamedata/backend/CommonBE.h"

namespace {

iComboStrikeGame gBaseStrikeGame;
iComboStrikeGame* gStrikeGame = nullptr;

}  // namespace

int32_t iComboStrikeGame::gameType() {
    return static_cast<int32_t>(cCommonBE::Data.gameType);
}

iComboStrikeGame& ComboStrikeGame() {
    return gStrikeGame != nullptr ? *gStrikeGame : gBaseStrikeGame;
}

void SetComboStrikeGame(iComboStrikeGame* game) {
    gStrikeGame = game;
}
