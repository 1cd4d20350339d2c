#include "core/startup/game_main.h"

#include <new>

#include "core/app/app_man.h"
#include "core/exec/ngc_execution_man.h"
#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/startup/system_init.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"

int GameMain(int argc, char** argv) {
    systemInit();

    if (cAppMan::TheAppMan == nullptr) {
        OSPanic("game_main", __LINE__, "no application object was built");
    }
    // The manager holds both thread stacks inline: one allocation from the
    // engine heap, without flags.
    void* memory = operator new(sizeof(cNGCExecutionMan), 0);
    if (memory == nullptr) {
        HOSTExitOutOfMemory(
            "MEM1 has no room for the execution manager (%zu bytes); give the "
            "game more with --mem1",
            sizeof(cNGCExecutionMan));
    }
    auto* executionMan = new (memory) cNGCExecutionMan();

    const int result = cAppMan::TheAppMan->run(executionMan, argc, argv);

    cVKFileSystem::CloseFileSystem();
    return result;
}
