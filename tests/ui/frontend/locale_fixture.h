#pragma once

// Fixtures of the localisation tests: locale files made by the disc's own
// writer, a console configuration of a chosen language, and a booted machine
// whose disc is a test folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/shell/console_config.h"
#include "core/shell/shell_links.h"
#include "locale_writer.h"
#include "support/temp_folder_test.h"

namespace localetest {

using Entries = std::vector<localewriter::tLocaleEntry>;

// The locale file of `entries`, as mkdisc writes it.
std::vector<uint8_t> LocaleBytes(const Entries& entries);

// A heap copy of exactly `bytes.size()` bytes, so that a read past the image
// is caught by the sanitizers; the caller hands it to CLocaleFile.
uint8_t* ExactImage(const std::vector<uint8_t>& bytes);

class TestConsoleConfig final : public cConsoleConfig {
public:
    explicit TestConsoleConfig(int32_t languageCode) { mLanguageCode = languageCode; }
};

// Answers the shell's question for the console configuration with `config`.
class TestAppLink final : public shell::IAppLink {
public:
    cConsoleConfig* config = nullptr;
    cConsoleConfig* GetConsoleConfig() override { return config; }
    bool GetHomeNotice(shell::tExceptionHomeNotice*) override { return false; }
    void SetHomeNotice(const shell::tExceptionHomeNotice&) override {}
};

// A test with its own disc folder and a console of a chosen language.
class LocaleDiscTest : public support::TempFolderTest {
protected:
    LocaleDiscTest() : support::TempFolderTest("encore-locale") {}
    void SetUp() override;
    void TearDown() override;

    // Writes the locale file of `language` (0-5) into the disc folder.
    void WriteLocale(int language, const Entries& entries);
    void SetConsoleLanguageCode(int32_t code) { mConfig = TestConsoleConfig(code); }
    // Boots a machine with memory, threads and the engine file layer over the
    // disc folder, and runs `body` on its main thread.
    void RunOnDisc(const std::function<void()>& body);

    TestConsoleConfig mConfig{cConsoleConfig::kLanguageEnglish};
    TestAppLink mAppLink;
};

}  // namespace localetest
