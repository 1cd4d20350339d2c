// Texts of the demo disc's locale files that the game looks up by key
// rather than the screens by their fields. The unplug screens: every
// language gives each of the four message keys a text of its own, the three
// remote messages name the remote's number, and none falls back to the
// built-in text with the key in it. The roster: every language names each
// character for the profiles made of it, as its show calls the character.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/hash/HashName.h"
#include "gamedata/characters/CharacterTypes.h"
#include "shell/cUnplug.h"
#include "ui/frontend/LocaleFile.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        out += unit < 128 ? static_cast<char>(unit) : '?';
    }
    return out;
}

// The six languages' files on the demo disc.
const char* const kLocaleFiles[] = {"feamer", "fefren", "fegrmn", "fespan", "feital", "fedutc"};

// Loads data/locale/NAME.loc of the demo disc into `file`.
bool LoadLocaleFile(const char* name, CLocaleFile* file) {
    const std::string path = std::string(ENCORE_DEMO_DISC) + "/data/locale/" + name + ".loc";
    const std::vector<uint8_t> bytes = ReadFile(path);
    if (bytes.empty()) {
        return false;
    }
    auto* image = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), image);
    return file->AdoptImage(image, static_cast<uint32_t>(bytes.size()), true);
}

TEST(UnplugTexts, EveryLanguageGivesEachMessageWithTheRemoteNumberFormattedIn) {
    struct Key {
        const char* name;
        bool namesTheRemote;
    };
    const Key kKeys[] = {{"UNPLUG_REMOTE", true},
                         {"UNPLUG_RESUME", true},
                         {"UNPLUG_NUNCHUK", true},
                         {"UNPLUG_MICROPHONE", false}};
    for (const char* name : kLocaleFiles) {
        CLocaleFile file;
        ASSERT_TRUE(LoadLocaleFile(name, &file)) << name;
        for (const Key& key : kKeys) {
            const char16_t* localised = file.GetStringByHash(GetHashValue32(key.name));
            ASSERT_NE(localised, nullptr) << name << " " << key.name;
            char16_t out[512];
            cUnplug::formatMessage(key.name, localised, 1, out, 512);
            const std::u16string text(out);
            const std::string shown = Narrow(text);
            EXPECT_EQ(shown.find("UNPLUG_"), std::string::npos) << name << ": " << shown;
            EXPECT_EQ(shown.find('%'), std::string::npos) << name << ": " << shown;
            EXPECT_EQ(shown.find('1') != std::string::npos, key.namesTheRemote)
                << name << ": " << shown;
        }
    }
}

TEST(RosterNames, EveryLanguageNamesEachCharactersNewProfileAsItsShowDoes) {
    // A new profile takes the first seven letters of its character's name
    // (the name entry's length), so a longer name would be cut.
    constexpr size_t kNameEntryLetters = 7;
    for (const char* name : kLocaleFiles) {
        CLocaleFile file;
        ASSERT_TRUE(LoadLocaleFile(name, &file)) << name;
        for (int character = 0; character < kCharacterCount; ++character) {
            const std::string profileKey = "CHARACTER_NAME_" + std::to_string(character);
            const std::string showKey = "SHOW_CONTESTANT_" + std::to_string(character);
            const char16_t* profileName = file.GetStringByHash(GetHashValue32(profileKey.c_str()));
            const char16_t* showName = file.GetStringByHash(GetHashValue32(showKey.c_str()));
            ASSERT_NE(profileName, nullptr) << name << " " << profileKey;
            ASSERT_NE(showName, nullptr) << name << " " << showKey;
            const std::u16string text(profileName);
            EXPECT_FALSE(text.empty()) << name << " " << profileKey;
            EXPECT_LE(text.size(), kNameEntryLetters) << name << " " << profileKey;
            EXPECT_EQ(text, std::u16string(showName)) << name << " " << profileKey;
        }
    }
}

}  // namespace
