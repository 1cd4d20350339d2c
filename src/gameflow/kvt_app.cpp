#include "gameflow/kvt_app.h"

#include <cstring>
#include <vector>

#include "core/app/app_module.h"
#include "core/app/app_standins.h"
#include "core/files/VKFileSystem.h"
#include "core/shell/console_config.h"
#include "core/system/engine_memory.h"
#include "core/system/load_stat.h"
#include "dance/input/InputStates.h"
#include "dance/input/input_map_loader.h"
#include "gameflow/app_shell_link.h"
#include "gameflow/fe_standin_module.h"
#include "gameflow/init_load_screen.h"
#include "gameflow/pad_cache_standin.h"
#include "gameflow/save_service.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/storydb/StoryDB.h"
#include "render/ngc_graphics_man.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/localization_links.h"
#include "rvl/os.h"

namespace {

// The map's files come from the disc through the engine's file layer, into
// a temporary buffer that lives only while one file is preprocessed.
class cDiscInputMapFiles final : public iInputMapFiles {
public:
    bool load(const std::string& path, std::vector<unsigned char>& data) override {
        uint32_t size = 0;
        auto* bytes = static_cast<unsigned char*>(
            cVKFileSystem::Load(path.c_str(), &size, cVKFileSystem::kFlagTemporary, false));
        if (bytes == nullptr) {
            return false;
        }
        data.assign(bytes, bytes + size);
        delete[] bytes;
        return true;
    }
};

void ReportInputMapMessage(void*, const char* text) {
    const size_t length = std::strlen(text);
    OSReport("%s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

}  // namespace

bool cKVTApp::isHomeButtonAvailable() {
    // Without a save manager or load-screen transitions yet, the enabling
    // flag alone decides.
    return mHomeMenuEnabled;
}

void cKVTApp::loadexecpurge() {
    // The game audio is shut down here once it exists.
    cAppMan::loadexecpurge();
}

void cKVTApp::init(int /*argc*/, char** /*argv*/) {
    tLoadStat::reset();
    tLoadStat::printLoadStat("--cKVTApp::init--");
    KVTApp = this;

    mConsoleConfig = cConsoleConfig::construct();
    tLoadStat::printLoadStat("cConsoleConfig::construct");

    cNGCGraphicsMan* graphics = cNGCGraphicsMan::construct();
    tLoadStat::printLoadStat("GrMan");
    graphics->Init();
    tLoadStat::printLoadStat("GrMan->Init");
    // From here on the disc-error boxes can draw over the picture and speak
    // the console's language.
    InstallAppShellLinks();

    HomeButton = cHomeButton::construct();
    tLoadStat::printLoadStat("HomeButton");

    setNextModule(new cInitLoadScreen(HomeButton));
    tLoadStat::printLoadStat("PreStartScreen");

    // The cache is published only once it is initialised, so the timer thread
    // never sees a half-built one.
    auto* cache = new cPadCacheStandIn();
    tLoadStat::printLoadStat("cPadCache");
    cache->init();
    tLoadStat::printLoadStat("pCache->init");
    mPadCache = cache;
    tLoadStat::printLoadStat("PadCache");
    tLoadStat::printLoadStat("Init complete");
}

void cKVTApp::initload() {
    tLoadStat::printLoadStat("--initload--");
    // The back-end data, the save manager and its boot check come first, then
    // the databases; the services between them in the full start-up join as
    // they are built.
    save_service::StartGameData();
    tLoadStat::printLoadStat("MemCard init");
    // The save layer and the disc-error boxes find their texts through it.
    mLocalization = new cLocalization();
    InstallLocalizationLinks();
    tLoadStat::printLoadStat("Localization");
    ItemDB::Create();
    StoryDB::Create();
    tLoadStat::printLoadStat("ItemDB");
    initLocale();
    tLoadStat::printLoadStat("INITLOAD");
    mHomeMenuEnabled = true;
    tLoadStat::printTotalTime();
}

void cKVTApp::initLocale() {
    const int32_t code = mConsoleConfig != nullptr ? mConsoleConfig->getLanguageCode()
                                                   : cConsoleConfig::kLanguageEnglish;
    mLocalization->SetLanguage(LocaleFromConsoleLanguageCode(code), false);
}

void cKVTApp::startFELoad() {
    setNextModule(new cFEStandInModule());
}

cInputMap* cKVTApp::loadInputMap(const char* path) {
    cDiscInputMapFiles files;
    tInputMapLoadResult result = LoadInputMapFile(files, path, {&ReportInputMapMessage, nullptr});
    if (result.map != nullptr && result.compiledStates < kNumInputStates) {
        OSReport("input map: %d of %d states compiled from %s; the others read 0\n",
                 static_cast<int>(result.compiledStates), static_cast<int>(kNumInputStates), path);
    }
    return result.map.release();
}

void cKVTApp::purge() {
    RemoveLocalizationLinks();
    delete mLocalization;
    mLocalization = nullptr;
    cPadCacheStandIn* cache = mPadCache;
    mPadCache = nullptr;
    delete cache;
    delete HomeButton;
    HomeButton = nullptr;
    cConsoleConfig* config = mConsoleConfig;
    mConsoleConfig = nullptr;
    delete config;
}

int cKVTApp::flush() {
    if (mPadCache == nullptr || mCurrentModule == nullptr) {
        return 0;
    }
    int calls = 1;
    mCurrentModule->handleFlushedInputFrame();
    while (preUpdate()) {
        mCurrentModule->handleFlushedInputFrame();
        ++calls;
    }
    return calls;
}

bool cKVTApp::preUpdate() {
    engine_memory::ConsolidateGeneralHeaps();
    return mPadCache != nullptr && mPadCache->nextSample();
}

void cKVTApp::timerCallback() {
    if (mPadCache != nullptr) {
        mPadCache->cacheSample();
    }
}
