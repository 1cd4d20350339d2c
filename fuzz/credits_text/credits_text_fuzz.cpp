// The credits text from outside, read as the credits screen reads it, with
// the localisation installed: the disc's English texts (built from
// content/locale/en.txt by the disc's own writer, loaded through the engine
// file layer from a disc folder of this run's own, removed once loaded) and
// a few texts of forced breaks, so that a "~KEY" line splits into one entry
// per shown line as in the game, up to the table's limit. Every entry kept
// is walked.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/VKFileSystem.h"
#include "core/system/system_thread.h"
#include "counted_reports.h"
#include "engine_worker.h"
#include "host/disc.h"
#include "locale_writer.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/cCreditsManager.h"

namespace {

volatile uint32_t gSink;
std::filesystem::path gDisc;

void Walk(const char* text) {
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        gSink = gSink + static_cast<unsigned char>(*c);
    }
}

// The disc's texts and the harness's own: breaks enough to fill the table
// from one line, a break at the very end, a lone backslash last, an empty
// text.
std::vector<localewriter::tLocaleEntry> LocaleEntries() {
    std::vector<localewriter::tLocaleEntry> entries;
    std::string source;
    std::string error;
    const std::filesystem::path english =
        std::filesystem::path(ENCORE_CONTENT_DIR) / "locale/en.txt";
    if (!localewriter::ReadTextFile(english, &source) ||
        !localewriter::ParseLocaleSource(source, english.string(), &entries, &error)) {
        std::fprintf(fuzzsupport::HarnessErrors(),
                     "credits_text: cannot read %s (%s); only the harness's texts are loaded\n",
                     english.string().c_str(), error.c_str());
        entries.clear();
    }
    std::u16string many;
    for (int line = 0; line < 700; ++line) {
        many += u"line\\\\";
    }
    entries.push_back({"FUZZ_MANY_BREAKS", many});
    entries.push_back({"FUZZ_BREAK_LAST", u"a\\\\"});
    entries.push_back({"FUZZ_LONE_BACKSLASH", u"\\\\\\"});
    entries.push_back({"FUZZ_EMPTY", u""});
    return entries;
}

void RemoveDisc() {
    std::error_code ignored;
    std::filesystem::remove_all(gDisc, ignored);
}

// Writes the English locale into a disc folder of this process's own.
void WriteDisc() {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!localewriter::BuildLocaleFile(LocaleEntries(), &bytes, &error)) {
        std::fprintf(fuzzsupport::HarnessErrors(), "credits_text: cannot build the locale: %s\n",
                     error.c_str());
        std::abort();
    }
    gDisc = std::filesystem::temp_directory_path() /
            ("encore-credits-fuzz-" + std::to_string(getpid()));
    const std::filesystem::path file = gDisc / localewriter::kLocaleTargets[0].discPath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(fuzzsupport::HarnessErrors(), "credits_text: cannot write %s\n",
                     file.string().c_str());
        std::abort();
    }
    host::disc::SetRoot(gDisc.string());
}

void StartServices() {
    THREAD_init();
    cVKFileSystem::InitFileSystem();
    // Registers itself as the singleton the credits ask; kept for the run.
    auto* localization = new cLocalization();
    localization->SetLanguage(kBELocaleEnglish, true);
    // The locale is held in memory from here on: the folder goes now, so a
    // run that ends on a finding leaves nothing behind.
    RemoveDisc();
}

void Exercise(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading past the text is caught.
    const std::vector<char> text(data, data + size);
    cCreditsManager credits(text.data(), static_cast<int32_t>(text.size()));
    for (int32_t index = -1; index <= credits.GetCount(); ++index) {
        if (const tCreditEntry* entry = credits.GetEntry(index)) {
            Walk(entry->text.c_str());
            Walk(entry->fontName.c_str());
            gSink = gSink + static_cast<uint32_t>(entry->lineToShow) +
                    static_cast<uint32_t>(entry->fontSize);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (256u << 10)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = [] {
        WriteDisc();
        return new fuzzsupport::EngineWorker(&StartServices, &Exercise);
    }();
    worker->Run(data, size);
    return 0;
}
