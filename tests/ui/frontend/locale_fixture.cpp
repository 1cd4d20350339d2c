/*
 * Builds locale images with the disc's writer, in memory or in a temporary folder, and gives tests
 * a console whose language they choose. SetUp points the shell's links at the fixture's own
 * members, and TearDown drops them before those members go. WriteLocale fills the folder that
 * RunOnDisc then serves to a booted machine as its disc.
 */
#include "locale_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "support/engine/engine_machine.h"
#include "ui/frontend/Localization.h"

namespace localetest {

std::vector<uint8_t> LocaleBytes(const Entries& entries) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(localewriter::BuildLocaleFile(entries, &bytes, &error)) << error;
    return bytes;
}

uint8_t* ExactImage(const std::vector<uint8_t>& bytes) {
    auto* image = new uint8_t[bytes.size()];
    std::memcpy(image, bytes.data(), bytes.size());
    return image;
}

void LocaleDiscTest::SetUp() {
    support::TempFolderTest::SetUp();
    mAppLink.config = &mConfig;
    shell::Links links{};
    links.app = &mAppLink;
    shell::SetLinks(links);
    // The hooks are shared by all services, so they are cleared here as well as in TearDown;
    // otherwise one test's hooks could be called in another.
    cLocalization::Hooks() = tLocalizationHooks{};
}

void LocaleDiscTest::TearDown() {
    cLocalization::Hooks() = tLocalizationHooks{};
    shell::ResetLinks();
    support::TempFolderTest::TearDown();
}

void LocaleDiscTest::WriteLocale(int language, const Entries& entries) {
    const std::filesystem::path path = mFolder / localewriter::kLocaleTargets[language].discPath;
    std::filesystem::create_directories(path.parent_path());
    const std::vector<uint8_t> bytes = LocaleBytes(entries);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(static_cast<bool>(out)) << path;
}

void LocaleDiscTest::RunOnDisc(const std::function<void()>& body) {
    EXPECT_EQ(support::RunWithEngineFiles(mFolder.string(), body), 0);
}

}  // namespace localetest
