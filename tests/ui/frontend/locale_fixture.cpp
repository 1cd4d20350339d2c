#include "locale_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "rvl/os.h"
#include "support/machine.h"
#include "ui/frontend/Localization.h"

namespace localetest {

namespace {

void* AlignUp(void* pointer) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(pointer) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* pointer) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointer) & ~uintptr_t{31});
}

}  // namespace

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
    host::disc::SetRoot(mFolder.string());
    const int code = support::RunOnMachine([&] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        body();
        cVKFileSystem::CloseFileSystem();
    });
    host::disc::ResetHostSettings();
    EXPECT_EQ(code, 0);
}

}  // namespace localetest
