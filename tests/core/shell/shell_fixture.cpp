#include "shell_fixture.h"

#include "core/shell/ngc_exception.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/settings.h"
#include "rvl/dvd.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace shell_test {

const char* const kSpinUpFiles[3] = {
    "data/audio/Music/00_BeatTrack/stream-info0a-start.txt",
    "data/char/stream-info1a-start.txt",
    "data/worlds/stream-info2a-start.txt",
};

bool TestGraphics::IsRenderIdle() {
    shown.push_back(Shown{gNGCException.GetMessage(), OSGetTime()});
    return true;
}

void ShellTest::SetUp() {
    host::disc::ResetHostSettings();
    host::settings::ResetHostSettings();
    host::disc::SetRoot(disc_.Root().string());
}

void ShellTest::TearDown() {
    shell::ResetLinks();
    gNGCException.ResetState();
    host::disc::ResetHostSettings();
    host::settings::ResetHostSettings();
}

void ShellTest::WriteSpinUpFiles() {
    for (const char* path : kSpinUpFiles)
        disc_.Write(path, std::string(100, 's'));
    disc_.Write("data/worlds/stream-info3a-start.txt", std::string(4000, 'p'));
}

int ShellTest::Run(const std::function<void()>& body, const std::function<void()>& atExit) {
    shell::ResetLinks();
    gNGCException.ResetState();
    shell::SetLinks(shell::Links{&graphics_, &audio_, &pads_, &movie_, &localization_, &app_,
                                 &save_, &homeButton_, nullptr, &system_});
    return support::RunOnMachine([&] {
        if (atExit)
            host::AddExitHook(atExit);
        DVDInit();
        VIInit();
        static std::vector<uint8_t> fifo(1u << 20);
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        VIConfigure(&GXNtsc480IntDf);
        // The frame buffers live in MEM1, where the video interface reads.
        auto* low = static_cast<uint8_t*>(OSGetMEM1ArenaLo());
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(low) + 31) & ~uintptr_t{31};
        graphics_.frameBuffer = reinterpret_cast<uint8_t*>(aligned);
        graphics_.aaFrameBuffer = graphics_.frameBuffer + kFrameBufferBytes;
        OSSetMEM1ArenaLo(graphics_.aaFrameBuffer + kFrameBufferBytes);
        // A mid-grey game picture with a little colour.
        for (size_t i = 0; i < kFrameBufferBytes; ++i)
            graphics_.frameBuffer[i] = (i & 1) ? ((i & 2) ? 150 : 100) : 126;
        VISetNextFrameBuffer(graphics_.frameBuffer);
        VISetBlack(FALSE);
        VIFlush();
        VIWaitForRetrace();
        // What start-up does: the drive's own fatal screen off, the font,
        // the periodic task and the button callbacks.
        gNGCException.InitNGCExceptions();
        system_.task = nullptr;
        body();
    });
}

std::vector<uint8_t> ShellTest::FrameBufferRgb() const {
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    host::gx::XfbToRgb(graphics_.frameBuffer, kWidth, kHeight, rgb.data());
    return rgb;
}

void EndRunAt(OSTime at, int code) {
    host::ScheduleEvent(
        at, [code] { host::EndRun(code); }, "end test run");
}

}  // namespace shell_test
