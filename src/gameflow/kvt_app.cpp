#include "gameflow/kvt_app.h"
#include "effects/cFXLoader.h"
#include "gameflow/modules/cFEModule.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnimBase.h"
#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"
#include "characters/population/CharModelMan.h"
#include "characters/population/FEFastLoad.h"
#include "core/app/app_module.h"
#include "core/app/app_standins.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "core/files/big/BigFile.h"
#include "core/files/filesys/Manager.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/VKAllocators.h"
#include "core/message/MsgBus.h"
#include "core/shell/console_config.h"
#include "core/system/engine_memory.h"
#include "core/system/load_stat.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "dance/input/disc_input_map_files.h"
#include "dance/input/input_map_loader.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/characters/CACFileSource.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/storydb/StoryDB.h"
#include "gameflow/app_shell_link.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cKVTAnimBankMan.h"
#include "gameflow/game/fe_game_binding.h"
#include "gameflow/links/game_links.h"
#include "gameflow/loadscreen/cInitLoadScreen.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cTipsTransitionBar.h"
#include "gameflow/pad_shell_link.h"
#include "gameflow/save_service.h"
#include "gameflow/score/scorer_maker.h"
#include "render/RenderToggles.h"
#include "render/c2DRender.h"
#include "render/cPictoTextMan.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/MemObject.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"
#include "shell/cHomeButton.h"
#include "shell/cUnplug.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/localization_links.h"
#include "ui/host/cVexFontInterface.h"

c2DRender* G2D = nullptr;
unsigned char* cKVTApp::sTextureBigFileBuffer = nullptr;
qz::core::Big* cKVTApp::sTextureBigFile = nullptr;

namespace {

constexpr int kMem2 = 0x4000;
constexpr const char* kTextureArchive = "data/textures/tex.big";
constexpr const char* kInputMapPath = "data/config/input1.cfg";
constexpr const char* kPartsDatabase = "data/char/cacdb.dat";
constexpr const char* kScriptArchive = "data/scripts/scdat.big";
// The title screen.
constexpr eFEScreen kInitialScreen = static_cast<eFEScreen>(19);

void ReportInputMapMessage(void*, const char* text) {
    const size_t length = std::strlen(text);
    OSReport("%s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

uint8_t* LoadPartsFile(const char* path, uint32_t* size) {
    return static_cast<uint8_t*>(cVKFileSystem::Load(path, size, kMem2, false));
}

// The base name of a path: after its last '/', '\' or ':' and before its
// first '.'.
std::string TrackNameFromPath(const char* path) {
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            start = p + 1;
        }
    }
    const char* dot = std::strchr(start, '.');
    return dot != nullptr ? std::string(start, dot) : std::string(start);
}

bool OptionIs(const char* argument, const char* name) {
    return strcasecmp(argument + 1, name) == 0;
}

// Overwrites a secret in place so no later dump of the arguments shows it.
void Wipe(char* text) {
    if (text == nullptr) {
        return;
    }
    volatile char* p = text;
    while (*p != '\0') {
        *p++ = '\0';
    }
}

// The states the window's debug print watches: the menu cursor (22) and the
// front end's buttons (110-125).
constexpr eInputStates kWatchedStates[] = {
    static_cast<eInputStates>(22),  static_cast<eInputStates>(110), static_cast<eInputStates>(111),
    static_cast<eInputStates>(112), static_cast<eInputStates>(113), static_cast<eInputStates>(114),
    static_cast<eInputStates>(115), static_cast<eInputStates>(116), static_cast<eInputStates>(117),
    static_cast<eInputStates>(118), static_cast<eInputStates>(119), static_cast<eInputStates>(120),
    static_cast<eInputStates>(121), static_cast<eInputStates>(122), static_cast<eInputStates>(123),
    static_cast<eInputStates>(124), static_cast<eInputStates>(125),
};

}  // namespace

// ---------------------------------------------------------------------------
// Start-up

void cKVTApp::init(int argc, char** argv) {
    tLoadStat::reset();
    tLoadStat::printLoadStat("--cKVTApp::init--");
    KVTApp = this;

    mConsoleConfig = cConsoleConfig::construct();
    tLoadStat::printLoadStat("cConsoleConfig::construct");

    KilnShape::GraphObject::SetAllocator(cVKIAllocator::GetTheAllocator());

    GrMan = cNGCGraphicsMan::construct();
    tLoadStat::printLoadStat("GrMan");
    if (GrMan != nullptr) {
        GrMan->Init();
    }
    tLoadStat::printLoadStat("GrMan->Init");
    // From here on the disc-error boxes can draw over the picture and speak
    // the console's language.
    InstallAppShellLinks();

    HomeButton = cHomeButton::construct();
    InstallHomeButtonShellLink();
    tLoadStat::printLoadStat("HomeButton");

    cMsgBus::ms_instance = new (kMem2, cMsgBus::kSlotSize) cMsgBus();
    tLoadStat::printLoadStat("cMsgBus::construct");

    kTBarTextColour = FE_Transition_Bar_kTBarTextColour;
    mLoadIndicator = new cLoadIndicator();
    tLoadStat::printLoadStat("LoadIndicator");
    // The indicator shows from the first frame.
    mLoadIndicator->activate(kLoadIndicatorLoading);

    G2D = new c2DRender();

    setNextModule(new cInitLoadScreen(HomeButton));
    tLoadStat::printLoadStat("PreStartScreen");

    parseCommandLine(argc, argv);

    // The cache is published only once it is initialised, so the timer thread
    // never sees a half-built one.
    auto* cache = new (kMem2) cPadCache();
    tLoadStat::printLoadStat("cPadCache");
    if (cache != nullptr) {
        cache->init();
    }
    tLoadStat::printLoadStat("pCache->init");
    PadCache = cache;
    InstallPadShellLink();
    tLoadStat::printLoadStat("PadCache");
    // The game flow, the move managers and the brains reach the characters.
    InstallGameLinks();
    // Dance events score with the dance scorer.
    InstallScorerMaker();
    tLoadStat::printLoadStat("Init complete");
}

void cKVTApp::parseCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] != '-') {
            continue;
        }
        const bool takesValue = OptionIs(argument, "track") || OptionIs(argument, "username") ||
                                OptionIs(argument, "password");
        if (takesValue && (i + 1 >= argc || argv[i + 1] == nullptr)) {
            break;
        }
        if (OptionIs(argument, "track")) {
            mTrackName = TrackNameFromPath(argv[++i]);
        } else if (OptionIs(argument, "username")) {
            mUserName = argv[++i];
        } else if (OptionIs(argument, "password")) {
            // Nothing in the game reads the password: it is noted, never
            // kept, and wiped from the arguments.
            mPasswordGiven = true;
            Wipe(argv[++i]);
        } else if (OptionIs(argument, "nohud")) {
            mHudEnabled = false;
        } else if (OptionIs(argument, "inputreport")) {
            mReportInput = true;
        }
    }
    cRenderToggles::m_DisableHUD = mHudEnabled ? 0 : 1;
}

void cKVTApp::initload() {
    auto* files = qz::core::filesys::Manager::sInstance;
    const uint32_t savedMaxRead = files != nullptr ? files->mMaxReadSize : 0;
    if (files != nullptr) {
        files->mMaxReadSize = kStartupMaxReadSize;
    }

    tLoadStat::printLoadStat("--initload--");
    // A reset or power press waits for storage work from here on.
    save_service::InstallSaveService();
    cCommonBE::init();
    tLoadStat::printLoadStat("cCommonBE::init");
    cFeBE::init();
    tLoadStat::printLoadStat("cFeBE::init");
    cGameBE::init();
    tLoadStat::printLoadStat("cGameBE::init");
    cOptionsBE::init();
    tLoadStat::printLoadStat("cOptionsBE::init");
    cScreensBE::init();
    tLoadStat::printLoadStat("cScreensBE::init");
    GameMemCardMan::GetInstance();
    GameMemCardMan::LoadBannerFiles();
    tLoadStat::printLoadStat("GameMemCardMan::Init");
    cMemCardBE::init();
    tLoadStat::printLoadStat("cMemCardBE::init");

    LoadTextureBig(kTextureArchive);
    tLoadStat::printLoadStat("TextureBig");
    cFXLoader::Init(sTextureBigFile);
    tLoadStat::printLoadStat("cFXLoader");
    cUnplug::SetTextureArchiveLookup([]() -> const qz::core::Big* { return sTextureBigFile; });
    cUnplug::SetInputLookup([](int32_t channel) -> cInput* {
        return KVTApp != nullptr && channel >= 0 && channel < kNumPads ? KVTApp->getInput(channel)
                                                                       : nullptr;
    });
    mUnplug = new cUnplug();
    cUnplug::SetMonitor(mUnplug);
    tLoadStat::printLoadStat("UNPLUG");
    // The save layer and the disc-error boxes find their texts through it.
    mLocalization = new cLocalization();
    InstallLocalizationLinks();
    InstallFEGameBinding();
    tLoadStat::printLoadStat("Localization");
    for (cInputPad*& pad : mInputPads) {
        pad = new cInputPad();
    }
    tLoadStat::printLoadStat("InputPads");
    gCharTexture.load();
    tLoadStat::printLoadStat("CharTexture");
    gCharPresetOutfit.load();
    tLoadStat::printLoadStat("CharOufit");
    ItemDB::Create();
    tLoadStat::printLoadStat("ItemDB::Create");
    StoryDB::Create();
    tLoadStat::printLoadStat("StoryDB::Create");
    setFEModule(nullptr);
    mGameModule = nullptr;
    mPictoTextMan = new cPictoTextMan();
    tLoadStat::printLoadStat("PictoTextMan");
    mLoadScreenTransMan = new cLoadScreenTransMan();
    tLoadStat::printLoadStat("LoadTransitionMan");
    activateBEOptions();
    initLocale();
    setupInitialFEScreen();
    tLoadStat::printLoadStat("INITLOAD");
    mInputMap = loadInputMap(kInputMapPath);
    for (int i = 0; i < kNumPads; ++i) {
        mInputs[i] = new cInput(mInputPads[i], mInputMap);
        mInputs[i]->mRemotePointerEnabled = true;
        mInputs[i]->mButtonsToUI = true;
    }
    tLoadStat::printLoadStat("InputMaps");
    cCommonBE::initMissionData();
    cCommonBE::initCharacterData();
    tLoadStat::printLoadStat("Missions");
    cVexFontInterface::Init();
    tLoadStat::printLoadStat("FeFont.viv load");
    cRiderAnimBase::initAIAnimEventMap();
    mGameAnimMap = new cGameAnimMap();
    mGameAnimMap->initMap();
    mAnimDataBase = new cAnimDataBase();
    tLoadStat::printLoadStat("AnimDB");
    Audio::cQoxAudio::QoxAudio_InitStage1Fast(Audio::cQoxAudio::BEAudioModeToAudioMode(0));
    // Again, now that the audio exists.
    activateBEOptions();
    initLocale();
    tLoadStat::printLoadStat("locale");
    if (HomeButton != nullptr) {
        HomeButton->init();
    }
    tLoadStat::printLoadStat("Homebutton init");
    mHomeMenuAllowed = true;
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->InitStage2Long();
    }
    if (ChoreoManager* choreo = ChoreoManager::GetInstance()) {
        choreo->Init();
        // The debug listing of the prebuilt choreographies the index found.
        const ChoreoManager::ChoreoQuery* found =
            choreo->Query(ChoreoManager::kQueryPrebuilt, -1, -1, -1);
        OSReport("ChoreoManager: %d prebuilt choreographies\n", found->count);
        choreo->DumpQueryResults(
            found, [](const char* line, void*) { OSReport("  %s\n", line); }, nullptr);
    }
    tLoadStat::printLoadStat("ChoreoManager->init");
    // The saves' boot check is the title screen's ("FEMemoryCard.BootCheck");
    // the choreography index's buffers, which every save command needs,
    // exist by now.

    // A track from the command line starts the demo; the track name stays
    // here and the front end's other flags stay as they are.
    if (!mTrackName.empty()) {
        cFeBE::Data.demo = true;
    }

    PurgeTextureBig();
    tLoadStat::printTotalTime();
    if (files != nullptr) {
        files->mMaxReadSize = savedMaxRead;
    }
}

void cKVTApp::LoadTextureBig(const char* path) {
    if (sTextureBigFileBuffer != nullptr) {
        return;
    }
    uint32_t size = 0;
    auto* image = static_cast<unsigned char*>(cVKFileSystem::Load(path, &size, kMem2, true));
    if (image == nullptr) {
        HOSTReportProblem("%s is not on the disc; the game goes on without its textures", path);
        return;
    }
    sTextureBigFileBuffer = image;
    sTextureBigFile = new qz::core::Big(image, size);
}

void cKVTApp::PurgeTextureBig() {
    if (sTextureBigFileBuffer == nullptr) {
        return;
    }
    delete sTextureBigFile;
    sTextureBigFile = nullptr;
    delete[] sTextureBigFileBuffer;
    sTextureBigFileBuffer = nullptr;
}

void cKVTApp::LoadAtFE() {
    tLoadStat::printLoadStat("--LoadAtFE--");
    tLoadStat::printLoadStat("cCamData");
    if (mCharAssembly == nullptr) {
        CACSetFileLoader(&LoadPartsFile);
        mCharAssembly = new (kMem2, 16) cBECAC();
        if (mCharAssembly != nullptr) {
            cBECAC::mpInstance = mCharAssembly;
            if (mCharAssembly->Load(kPartsDatabase) != eCACLoadResult::kOk) {
                HOSTReportProblem("%s could not be loaded; characters are built without parts",
                                  kPartsDatabase);
            }
        }
    }
    if (mScriptArchive == nullptr) {
        mScriptArchive = new cBigFile();
        if (!mScriptArchive->open(kScriptArchive, 0)) {
            HOSTReportProblem("%s is not on the disc; the front end runs without its scripts",
                              kScriptArchive);
        }
    }
    tLoadStat::printLoadStat("SCRIPTBIG");
    // The preloader serves the character screens only while the front end
    // runs.
    Population::FEFastLoad::SetFrontEndQuery(
        [] { return KVTApp != nullptr && KVTApp->isFrontEndActive(); });
    Population::cCharModelMan::registerBigFile();
    tLoadStat::printLoadStat("TEXTURES");
}

void cKVTApp::initLocale() {
    if (mLocalization == nullptr) {
        return;
    }
    const int32_t code = mConsoleConfig != nullptr ? mConsoleConfig->getLanguageCode()
                                                   : cConsoleConfig::kLanguageEnglish;
    mLocalization->SetLanguage(LocaleFromConsoleLanguageCode(code), false);
}

float UserVolumeToApply(float stored, float fallback) {
    // The saved options carry no checksum and scripts pass what they like:
    // a level outside 0..1 is clamped and NaN is the default, here where it
    // reaches the audio, while the record keeps what was stored.
    if (std::isnan(stored)) {
        return fallback;
    }
    return std::clamp(stored, 0.0f, 1.0f);
}

void cKVTApp::activateBEOptions() {
    // The user volumes go to the audio root once it exists; until it is
    // built there is nothing to set them on. The song players read the
    // music level every frame, so music already playing follows it.
    Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    if (audio == nullptr) {
        return;
    }
    const cOptionsBE::tOptionsData& options = cOptionsBE::Data;
    audio->SetMusicUserVolume(UserVolumeToApply(options.musicVolume, 1.0f));
    audio->SetSfxUserVolume(UserVolumeToApply(options.soundVolume, 1.0f));
    audio->SetUserVocalSettings(
        UserVolumeToApply(options.micVolume, cOptionsBE::kDefaultMicInputVolume),
        static_cast<Audio::cVocAssist::eAssistType>(options.vocalAssistType));
}

void cKVTApp::setupInitialFEScreen() {
    cScreensBE::Data.initialScreen = kInitialScreen;
    cScreensBE::Data.secondScreen = 1;
    cScreensBE::Data.pauseMenu = false;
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

void cKVTApp::adoptLoadServices(cLoadIndicator* indicator, cLoadScreenTransMan* transitions) {
    if (transitions != mLoadScreenTransMan) {
        delete mLoadScreenTransMan;
        mLoadScreenTransMan = transitions;
    }
    if (indicator != mLoadIndicator) {
        delete mLoadIndicator;
        mLoadIndicator = indicator;
    }
}

void cKVTApp::adoptPictoTextMan(cPictoTextMan* manager) {
    if (manager != mPictoTextMan) {
        delete mPictoTextMan;
        mPictoTextMan = manager;
    }
}

cInputPad* cKVTApp::swapInputPad(int pad, cInputPad* inputPad) {
    if (pad < 0 || pad >= kNumPads) {
        return inputPad;
    }
    cInputPad* previous = mInputPads[pad];
    mInputPads[pad] = inputPad;
    return previous;
}

// ---------------------------------------------------------------------------
// Module switches

void cKVTApp::startFELoad() {
    // The front end draws anti-aliased.
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->EnableAA(true);
    }
    auto* module = new cFEModule();
    setNextModule(module);
    // A module refused because a switch is pending is already gone.
    if (getNextModule() == module) {
        setFEModule(module);
        mFrontEndActive = true;
    }
}

void cKVTApp::clearFEModule(const cAppModule* module) {
    if (mFEModule == module) {
        setFEModule(nullptr);
    }
}

void cKVTApp::setFEModule(cAppModule* module) {
    mFEModule = module;
    // The renderer cannot see the application: without the flag a dancer of
    // the front end's 3D control would draw as in game, her lit pass sorted
    // under the whole movie and lit by the stage's light set.
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mFrontEndActive = module != nullptr;
    }
}

void cKVTApp::startGameLoad() {
    auto* game = new cGame();
    setNextModule(game);
    // A module refused because a switch is pending is already gone.
    if (getNextModule() == game) {
        mGameModule = game;
        // The game replaces the front end: stage objects are looked up in
        // the world again and the front end's preloader stops answering.
        mFrontEndActive = false;
    }
}

// ---------------------------------------------------------------------------
// Main loop hooks

bool cKVTApp::isHomeButtonAvailable() {
    if (mLoadScreenTransMan == nullptr) {
        return mHomeMenuAllowed;
    }
    const bool savesBusy = GameMemCardMan::sIsInstancied && GameMemCardMan::GetInstance()->IsBusy();
    const int32_t transition = mLoadScreenTransMan->getState();
    return mHomeMenuAllowed && !savesBusy && !(transition >= 1 && transition <= 3);
}

void cKVTApp::loadexecpurge() {
    Audio::cQoxAudio::QoxAudio_DeInit();
    cAppMan::loadexecpurge();
}

int cKVTApp::flush() {
    if (PadCache == nullptr || mCurrentModule == nullptr) {
        return 0;
    }
    int calls = 0;
    do {
        mCurrentModule->handleFlushedInputFrame();
        ++calls;
    } while (preUpdate());
    return calls;
}

bool cKVTApp::preUpdate() {
    engine_memory::ConsolidateGeneralHeaps();
    mLoadTimer.update();
    if (PadCache == nullptr || !PadCache->nextInput()) {
        return false;
    }
    if (mLoadIndicator != nullptr) {
        mLoadIndicator->update();
    }
    for (int i = 0; i < kNumPads; ++i) {
        if (mInputPads[i] != nullptr) {
            mInputPads[i]->update(PadCache->numButtons(i), PadCache->buttonValues(i));
        }
    }
    reportInputChanges();
    return true;
}

void cKVTApp::reportInputChanges() {
    // Asked for by -inputreport, the watched states of player 1 are printed
    // when they change, so a window's keys and mouse can be seen to arrive;
    // a plain run's output stays free of them.
    cInput* input = mInputs[0];
    if (!mReportInput || input == nullptr || input->mMap == nullptr) {
        return;
    }
    uint32_t states = 0;
    for (size_t i = 0; i < std::size(kWatchedStates); ++i) {
        if (input->getState(kWatchedStates[i])) {
            states |= 1u << i;
        }
    }
    if (states == mReportedStates) {
        return;
    }
    for (size_t i = 0; i < std::size(kWatchedStates); ++i) {
        const uint32_t bit = 1u << i;
        if ((states & bit) != (mReportedStates & bit)) {
            const auto state = static_cast<int32_t>(kWatchedStates[i]);
            OSReport("input: %s (%d) %s\n", kInputStateNames[state], static_cast<int>(state),
                     (states & bit) != 0 ? "on" : "off");
        }
    }
    mReportedStates = states;
}

void cKVTApp::timerCallback() {
    if (PadCache != nullptr) {
        PadCache->cacheInput();
    }
    if (HomeButton != nullptr) {
        HomeButton->updateHomeButtonPressed();
    }
}

cInput* cKVTApp::getInput(int pad) const {
    return pad >= 0 && pad < kNumPads ? mInputs[pad] : nullptr;
}

cInputPad* cKVTApp::getInputPad(int pad) const {
    return pad >= 0 && pad < kNumPads ? mInputPads[pad] : nullptr;
}

// ---------------------------------------------------------------------------
// Teardown

void cKVTApp::purge() {
    for (cInput*& input : mInputs) {
        delete input;
        input = nullptr;
    }
    delete mInputMap;
    mInputMap = nullptr;
    delete mCharAssembly;
    mCharAssembly = nullptr;
    // The timer thread stops seeing the cache before it goes.
    cPadCache* cache = PadCache;
    PadCache = nullptr;
    RemovePadShellLink();
    if (cache != nullptr) {
        cache->purge();
        delete cache;
    }
    delete mPictoTextMan;
    mPictoTextMan = nullptr;
    cMsgBus::Destruct();
    // The graphics manager goes last (below): the objects freed after this
    // point still give their textures back to it.
    delete mScriptArchive;
    mScriptArchive = nullptr;
    RemoveGameLinks();
    Population::cCharModelMan::unregisterBigFile();
    Population::FEFastLoad::SetFrontEndQuery(nullptr);
    Audio::cQoxAudio::QoxAudio_DeInit();
    cCommonBE::purge();
    cFeBE::purge();
    cMemCardBE::purge();
    cOptionsBE::purge();
    cUnplug::SetMonitor(nullptr);
    cUnplug::SetInputLookup(nullptr);
    cUnplug::SetTextureArchiveLookup(nullptr);
    delete mUnplug;
    mUnplug = nullptr;
    cConsoleConfig* config = mConsoleConfig;
    mConsoleConfig = nullptr;
    delete config;
    cKVTAnimBankMan::purgeAllBanks();

    // What the teardown leaves to the end of the program in the game is
    // freed here, so a machine can boot again in the same process.
    RemoveLocalizationLinks();
    delete mLocalization;
    mLocalization = nullptr;
    for (cInputPad*& pad : mInputPads) {
        delete pad;
        pad = nullptr;
    }
    delete mLoadScreenTransMan;
    mLoadScreenTransMan = nullptr;
    delete mLoadIndicator;
    mLoadIndicator = nullptr;
    delete mGameAnimMap;
    mGameAnimMap = nullptr;
    delete mAnimDataBase;
    mAnimDataBase = nullptr;
    delete G2D;
    G2D = nullptr;
    delete HomeButton;
    HomeButton = nullptr;
    if (GrMan != nullptr) {
        GrMan->Purge();
        delete GrMan;
        GrMan = nullptr;
    }
    KVTApp = nullptr;
}
