#include "shell/cHomeButton.h"

#include <cstdio>
#include <cstring>

#include "core/app/app_man.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/BigFile.h"
#include "core/memory/MemorySystem.h"
#include "core/shell/shell_links.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "render/ngc_graphics_man.h"
#include "rvl/ax.h"
#include "rvl/gx.h"
#include "rvl/hostreport.h"
#include "rvl/mtx.h"
#include "rvl/os.h"
#include "rvl/sc.h"
#include "rvl/vi.h"
#include "rvl/wpad.h"
#include "shell/cUnplug.h"
#include "shell/remote_buttons.h"
#include "shell/shape_texture.h"
#include "shell/shell_checks.h"

cHomeButton* HomeButton = nullptr;
bool cHomeButton::mBuilt = false;

namespace {

constexpr const char* kResourceFolder = "data/hbm/HomeButton2";
constexpr const char* kTextureArchive = "data/hbm/home.big";
constexpr const char* kIconFile = "hbna.gsh";
// MEM2 with 128-byte alignment for the menu's files; MEM2 for its memory.
constexpr int kResourceFlags = 0x4400;
constexpr int kMem2Flags = 0x4000;
constexpr int kTextureLoadFlags = 0x8100;
constexpr int kTextureMemType = 0x60004010;
// The audio pause type of the system (Home menu, disc errors).
constexpr int32_t kSystemPause = 2;
constexpr float kFadeSeconds = 0.3f;
constexpr uint32_t kGammaOnExit = 10;

// The language archives by console language; any other is English.
const char* LanguageArchive(uint32_t language) {
    static const char* const kArchives[] = {
        "/HomeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc", "/homeBtn_FRA.arc",
        "/homeBtn_SPA.arc", "/homeBtn_ITA.arc", "/homeBtn_NED.arc"};
    return language < 7 ? kArchives[language] : kArchives[SC_LANG_ENGLISH];
}

bool WideScreen() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->GetTVDisplayFormat()->format == 1;
}

void WaitUntilRenderIdle() {
    while (TheGraphicsMan != nullptr && !TheGraphicsMan->IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

// Viewport and scissor over the render mode's frame buffer.
void FullScreenViewport(const GXRenderModeObj& mode, float nearZ, float farZ) {
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, nearZ, farZ);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetScissorBoxOffset(0, 0);
}

}  // namespace

cHomeButton* cHomeButton::construct() {
    if (mBuilt) {
        return nullptr;
    }
    mBuilt = true;
    return new cHomeButton();
}

cHomeButton::cHomeButton() = default;

cHomeButton::~cHomeButton() {
    HBMDeleteSound();
    HBMDelete();
    void* const files[] = {mDataInfo.layoutArchive, mDataInfo.speakerSoundArchive,
                           mDataInfo.messageTable, mDataInfo.configText, mSoundArchive};
    for (void* file : files) {
        delete[] static_cast<uint8_t*>(file);
    }
    delete[] static_cast<unsigned char*>(mDataInfo.workMemory);
    delete[] static_cast<unsigned char*>(mSoundMemory);
    if (TheGraphicsMan != nullptr) {
        for (int id : {mBackground, mUnavailableIcon}) {
            if (id != -1) {
                TheGraphicsMan->RemoveTexture(id);
            }
        }
    }
    if (HomeButton == this) {
        HomeButton = nullptr;
    }
    mBuilt = false;
}

void* cHomeButton::loadResource(const char* file, uint32_t* size) {
    char path[96];
    std::snprintf(path, sizeof path, "%s%s", kResourceFolder, file);
    uint32_t loaded = 0;
    // The host's menu needs none of these files: a missing one is handed over
    // as null with a size of 0.
    void* data =
        VKFILE_exists(path) ? cVKFileSystem::Load(path, &loaded, kResourceFlags, false) : nullptr;
    if (size != nullptr) {
        *size = data != nullptr ? loaded : 0;
    }
    return data;
}

void cHomeButton::init() {
    const uint32_t language = SCGetLanguage();
    mDataInfo.layoutArchive = loadResource(LanguageArchive(language), nullptr);
    mDataInfo.speakerSoundArchive = loadResource("/SpeakerSe.arc", nullptr);
    mDataInfo.messageTable = loadResource("/home.csv", nullptr);
    uint32_t configSize = 0;
    mDataInfo.configText = loadResource("/config.txt", &configSize);
    mDataInfo.soundCallback = nullptr;
    mDataInfo.backFlag = 0;
    mDataInfo.region = language < 7 ? static_cast<int32_t>(language) : SC_LANG_ENGLISH;
    mDataInfo.cursor = 0;
    mDataInfo.messageFlag = 0;
    mDataInfo.configSize = configSize;
    mDataInfo.workMemorySize = kWorkMemorySize;
    mDataInfo.frameDelta = 1.0f;
    mDataInfo.adjustX = kAdjustX;
    mDataInfo.adjustY = 1.0f;
    mDataInfo.allocator = nullptr;
    mDataInfo.workMemory = new (kMem2Flags, 32) unsigned char[kWorkMemorySize];
    if (mDataInfo.workMemory != nullptr) {
        std::memset(mDataInfo.workMemory, 0, kWorkMemorySize);
    }
    mSoundMemory = new (kMem2Flags, 32) unsigned char[kSoundMemorySize];
    HBMCreate(&mDataInfo);
    mSoundArchive = loadResource("/HomeButtonSe.arc", nullptr);
    HBMCreateSound(mSoundArchive, mSoundMemory, kSoundMemorySize);
}

void cHomeButton::loadTextures() {
    cBigFile archive;
    if (!archive.open(kTextureArchive, 0)) {
        HOSTReportProblem("%s is not on the disc; the Home menu draws without its pictures",
                          kTextureArchive);
    }
    if (TheGraphicsMan != nullptr) {
        char name[32];
        const GXRenderModeObj& mode = *TheGraphicsMan->GetRenderMode();
        std::snprintf(name, sizeof name, "home_%dx%d.gsh", WideScreen() ? 854 : 640,
                      static_cast<int>(mode.efbHeight));
        mBackground = LoadShapeTexture(name, name, nullptr, kTextureLoadFlags, kTextureMemType);
        mUnavailableIcon =
            LoadShapeTexture(kIconFile, kIconFile, nullptr, kTextureLoadFlags, kTextureMemType);
    }
    mTexturesLoaded = true;
    archive.close();
}

void cHomeButton::updateHomeButtonPressed() {
    const bool held = FirstRemoteHolding(PadCache, WPAD_BUTTON_HOME) != 0;
    if (mHoldOff && !held) {
        mHoldOffCount = mHoldOffCount + 1;
        if (mHoldOffCount > kHoldOffSamples) {
            mHoldOffCount = 0;
            mHoldOff = false;
        }
    }
    mPressed = held && !mHoldOff;
}

void cHomeButton::activate() {
    if (!mEnabled || mActive) {
        return;
    }
    if (TheAppMan != nullptr && !TheAppMan->isHomeButtonAvailable()) {
        return;
    }
    mActive = true;
    mMenuDisplayed = true;
    // The menu library wants the quantisation registers 2-5 set to plain
    // 8- and 16-bit loads and stores; they do nothing on this host.
    saveState();
    if (PadCache != nullptr) {
        for (int32_t channel = 0; channel < 2; ++channel) {
            if (cNWiiPadDevice* remote = PadCache->remote(channel)) {
                remote->enableDPD();
            }
        }
    }
    HBMSetAdjustFlag(WideScreen() ? TRUE : FALSE);
    HBMInit();
    while (mActive) {
        // The game is frozen: the pad samples the timer thread caches
        // meanwhile are let go, so that the remotes' statuses stay current
        // for the menu and no press made in the menu reaches the game.
        if (PadCache != nullptr) {
            while (PadCache->nextInput()) {
            }
        }
        update();
        if (TheGraphicsMan != nullptr && TheGraphicsMan->IsRenderReady()) {
            render();
            TheGraphicsMan->DrawFrame();
        }
        VIWaitForRetrace();
        RunShellSpecialChecks();
    }
    loadState();
    GXInvalidateTexAll();
    mMenuDisplayed = false;
}

void cHomeButton::saveState() {
    shell::IAudioLink& audio = *shell::GetLinks().audio;
    audio.FadeOutMasterVolume(kFadeSeconds);
    mSavedAuxReturn[0] = AXGetAuxAReturnVolume();
    mSavedAuxReturn[1] = AXGetAuxBReturnVolume();
    mSavedAuxReturn[2] = AXGetAuxCReturnVolume();
    cUnplug* unplug = cUnplug::Monitor();
    if (unplug != nullptr) {
        mSavedChannel[0] = unplug->getLockedController(0);
        mSavedChannel[1] = unplug->getLockedController(1);
        mUnplugChecksWereOn = unplug->areChecksEnabled();
        if (!mUnplugChecksWereOn) {
            unplug->enableUnplugged(true);
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (unplug != nullptr) {
            unplug->setLockedController(i, i);
        }
        if (PadCache != nullptr) {
            if (cPadDevice* device = PadCache->device(i)) {
                device->setActuator(0, 0.0f);
            }
        }
        WPADControlMotor(i, WPAD_MOTOR_STOP);
    }
    if (audio.IsAudioInited()) {
        audio.Pause(kSystemPause);
        audio.EnsureMusicPauseHappens();
    }
    WaitUntilRenderIdle();
    mAAWasOn = TheGraphicsMan != nullptr && TheGraphicsMan->IsAntiAliased();
    if (mAAWasOn) {
        TheGraphicsMan->EnableAA(false);
    }
}

void cHomeButton::update() {
    HBMUpdateSound();
    TriggerShellEjectScreen();
    cUnplug* unplug = cUnplug::Monitor();
    if (unplug != nullptr) {
        unplug->checkRemotePlugged();
        unplug->checkRemoteUnplugged();
    }
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        const cNWiiPadDevice* remote = PadCache != nullptr ? PadCache->remote(channel) : nullptr;
        const bool absent = unplug != nullptr && unplug->isRemoteUnplugged(channel);
        mControllers.remotes[channel].status =
            absent || remote == nullptr ? nullptr : &remote->status();
    }
    switch (HBMCalc(&mControllers)) {
        case HBM_RESULT_CLOSE:
            mActive = false;
            mHoldOff = true;
            break;
        case HBM_RESULT_RETURN_TO_MENU:
            mActive = false;
            HBMStartBlackOut();
            VISetBlack(TRUE);
            VISetGamma(kGammaOnExit);
            VIFlush();
            VIWaitForRetrace();
            OSReturnToMenu();
        case HBM_RESULT_RESET:
            mActive = false;
            HBMStartBlackOut();
            VISetBlack(TRUE);
            VIFlush();
            VIWaitForRetrace();
            OSRestart(0);
        default:
            break;
    }
}

void cHomeButton::render() {
    if (TheGraphicsMan == nullptr) {
        return;
    }
    const GXRenderModeObj& mode = *TheGraphicsMan->GetRenderMode();
    FullScreenViewport(mode, 0.0f, 1.0f);
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(FALSE, GX_ALWAYS, TRUE);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    if (const tTextureRecord* background = TheGraphicsMan->TextureRecord(mBackground)) {
        GXLoadTexObj(&background->texObj, GX_TEXMAP0);
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT4, 4);
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const auto& corner : corners) {
            GXPosition2f32(corner[0], corner[1]);
            GXTexCoord2f32(corner[0], corner[1]);
        }
        GXEnd();
    }

    saveGXState();
    FullScreenViewport(mode, 0.0f, 1.0f);
    mMenuHalfWidth = WideScreen() ? 416.0f : 304.0f;
    C_MTXOrtho(projection, 228.0f, -228.0f, -mMenuHalfWidth, mMenuHalfWidth, 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetCurrentMtx(GX_PNMTX3);
    HBMDraw();
    loadGXState();
}

void cHomeButton::saveGXState() {
    GXGetScissor(&mSavedScissor[0], &mSavedScissor[1], &mSavedScissor[2], &mSavedScissor[3]);
    GXGetProjectionv(mSavedProjection);
    GXGetViewportv(mSavedViewport);
}

void cHomeButton::loadGXState() {
    GXSetScissor(mSavedScissor[0], mSavedScissor[1], mSavedScissor[2], mSavedScissor[3]);
    GXSetProjectionv(mSavedProjection);
    GXSetViewport(mSavedViewport[0], mSavedViewport[1], mSavedViewport[2], mSavedViewport[3],
                  mSavedViewport[4], mSavedViewport[5]);
}

void cHomeButton::loadState() {
    AXSetAuxAReturnVolume(static_cast<uint16_t>(mSavedAuxReturn[0]));
    AXSetAuxBReturnVolume(static_cast<uint16_t>(mSavedAuxReturn[1]));
    AXSetAuxCReturnVolume(static_cast<uint16_t>(mSavedAuxReturn[2]));
    shell::IAudioLink& audio = *shell::GetLinks().audio;
    if (audio.IsAudioInited()) {
        audio.FadeInMasterVolume(kFadeSeconds);
        audio.Resume(kSystemPause);
    }
    // The menu programmed the graphics processor behind the renderer's back:
    // every cached state is set afresh.
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->ResetCachedRenderState();
    }
    WaitUntilRenderIdle();
    if (mAAWasOn && TheGraphicsMan != nullptr) {
        TheGraphicsMan->EnableAA(true);
    }
    if (cUnplug* unplug = cUnplug::Monitor()) {
        if (unplug->areChecksEnabled() != mUnplugChecksWereOn) {
            unplug->enableUnplugged(mUnplugChecksWereOn);
        }
        unplug->clearLockedControllers();
        for (int32_t slot = 0; slot < 2; ++slot) {
            if (mSavedChannel[slot] != -1) {
                unplug->setLockedController(slot, mSavedChannel[slot]);
            }
        }
    }
}

t2Vector cHomeButton::GetIconCenterPos() {
    const float w =
        TheGraphicsMan != nullptr ? static_cast<float>(TheGraphicsMan->GetScreenWidth()) : 640.0f;
    const float h =
        TheGraphicsMan != nullptr ? static_cast<float>(TheGraphicsMan->GetScreenHeight()) : 448.0f;
    return t2Vector(240.0f + (w - 480.0f) * 0.5f, (h - 208.0f) * 0.5f + 208.0f - 56.0f + 25.0f);
}
