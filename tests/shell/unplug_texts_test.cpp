// The unplug screens' texts on the demo disc: every language's locale file
// gives each of the four message keys a text of its own, the three remote
// messages name the remote's number, and none falls back to the built-in
// text with the key in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/hash/HashName.h"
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

TEST(UnplugTexts, EveryLanguageGivesEachMessageWithTheRemoteNumberFormattedIn) {
    const char* const kFiles[] = {"feamer", "fefren", "fegrmn", "fespan", "feital", "fedutc"};
    struct Key {
        const char* name;
        bool namesTheRemote;
    };
    const Key kKeys[] = {{"UNPLUG_REMOTE", true},
                         {"UNPLUG_RESUME", true},
                         {"UNPLUG_NUNCHUK", true},
                         {"UNPLUG_MICROPHONE", false}};
    for (const char* name : kFiles) {
        const std::string path = std::string(ENCORE_DEMO_DISC) + "/data/locale/" + name + ".loc";
        const std::vector<uint8_t> bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        auto* image = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), image);
        CLocaleFile file;
        ASSERT_TRUE(file.AdoptImage(image, static_cast<uint32_t>(bytes.size()), true)) << path;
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

}  // namespace
