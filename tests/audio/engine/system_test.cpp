// The System: creation and its failures, the command buffer, the order of a
// command pass, the object registry, the lock hooks and shutdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/RegistryLockSeam.h"
#include "audio/engine/System.h"
#include "engine_fixture.h"
#include "support/machine.h"

namespace {

using namespace qz::audio::core;
using enginetest::TestAllocator;
using enginetest::WithSystem;

using Log = std::vector<std::string>;

struct LogCommand : Command {
    Log* mpLog;
    int mId;
};

u32 LogHandler(const Command* command) {
    const auto* record = static_cast<const LogCommand*>(command);
    record->mpLog->push_back("command " + std::to_string(record->mId));
    return CommandBytes<LogCommand>();
}

bool PostLog(System* system, Log* log, int id) {
    system->Lock();
    LogCommand* record = system->PostCommand<LogCommand>(&LogHandler);
    if (record != nullptr) {
        record->mpLog = log;
        record->mId = id;
    }
    system->Unlock();
    return record != nullptr;
}

void LogTimer(void* context, float) {
    static_cast<Log*>(context)->push_back("timer");
}
void LogEarlyTimer(void* context, float) {
    static_cast<Log*>(context)->push_back("early timer");
}

class LogTask final : public ITask {
public:
    LogTask(Log* log, std::string name) : mpLog(log), mName(std::move(name)) {}
    void RoVuvodIdazTimer(float) override {
        mpLog->push_back(mName);
        if (mRemoveSelf) {
            System::spInstance->RemoveTimer(this);
        }
    }
    Log* mpLog;
    std::string mName;
    bool mRemoveSelf = false;
};

TEST(AudioSystem, CreationLaysOutItsAllocations) {
    TestAllocator allocator;
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  System* system = System::CreateInstance(&allocator, 32768);
                  ASSERT_NE(system, nullptr);
                  EXPECT_EQ(System::spInstance, system);
                  EXPECT_EQ(system->mCommandPass, 1u);
                  EXPECT_EQ(system->mCpuBudgetPercent, 90.0f);
                  EXPECT_EQ(system->mCpuClock, 1.0f);
                  EXPECT_EQ(system->mSampleRate, 0.0f);
                  EXPECT_EQ(system->mTimerManager.mBlockSeconds, -1.0f);
                  system->Release();
              }));
    ASSERT_EQ(allocator.mLog.size(), 7u);
    EXPECT_EQ(allocator.mLog[0].name, "qz::audio::core::System");
    EXPECT_EQ(allocator.mLog[0].alignment, 16u);
    EXPECT_EQ(allocator.mLog[1].name, "qz::audio::core::System::mpVoiceListNodes");
    EXPECT_EQ(allocator.mLog[2].name, "qz::audio::core::CommandBuffer");
    EXPECT_EQ(allocator.mLog[2].size, 32768u);
    EXPECT_EQ(allocator.mLog[3].name, "qz::audio::core::System::mpObjectIdRegistry");
    EXPECT_EQ(allocator.mLog[3].alignment, 32u);
    // The hardware voice layer: its object, its timer's node block and the
    // effect-return rings.
    EXPECT_EQ(allocator.mLog[4].name, "qz::audio::core::WiiHal");
    EXPECT_EQ(allocator.mLog[4].alignment, 16u);
    EXPECT_EQ(allocator.mLog[5].name, "qz::audio::core::Collection: NodeBlock");
    EXPECT_EQ(allocator.mLog[6].name, "qz::audio::core::WiiFxBuffer::mpBuffers");
    EXPECT_EQ(allocator.mLog[6].alignment, 32u);
    EXPECT_TRUE(allocator.mLive.empty());
}

TEST(AudioSystem, EachFailedCreationStepFreesEverything) {
    for (int failing = 1; failing <= 7; ++failing) {
        SCOPED_TRACE(failing);
        TestAllocator allocator;
        allocator.mFailAtCall = failing;
        EXPECT_EQ(0, support::RunOnMachine([&] {
                      EXPECT_EQ(System::CreateInstance(&allocator, 16384), nullptr);
                      EXPECT_EQ(System::spInstance, nullptr);
                  }));
        EXPECT_TRUE(allocator.mLive.empty());
    }
}

TEST(AudioSystem, CommandPassRunsTasksTimersAndCommandsInOrder) {
    WithSystem([](System* system, TestAllocator&) {
        Log log;
        LogTask older(&log, "older task");
        LogTask newer(&log, "newer task");
        TimerHandle early;
        TimerHandle late;
        system->Lock();
        system->AddTimer(&older);
        system->AddTimer(&newer);
        ASSERT_EQ(system->mTimerManager.AddTimer(&early, &LogEarlyTimer, &log, "early",
                                                 kTimerStageBeforeCommands, kTimerHidden),
                  0);
        ASSERT_EQ(system->mTimerManager.AddTimer(&late, &LogTimer, &log, "late",
                                                 kTimerStageAfterCommands, kTimerVisible),
                  0);
        system->Unlock();
        for (int id = 1; id <= 3; ++id) {
            ASSERT_TRUE(PostLog(system, &log, id));
        }
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();
        EXPECT_EQ(log, (Log{"newer task", "older task", "early timer", "command 1", "command 2",
                            "command 3", "timer"}));
        EXPECT_EQ(system->mCommandBufferUsed, 0u);
        EXPECT_EQ(system->mCommandBufferPeak, 3 * CommandBytes<LogCommand>());

        system->Lock();
        system->RemoveTimer(&older);
        system->RemoveTimer(&newer);
        system->RemoveTimer(&early);
        system->RemoveTimer(&late);
        system->Unlock();
    });
}

TEST(AudioSystem, TaskMayRemoveItselfDuringThePass) {
    WithSystem([](System* system, TestAllocator&) {
        Log log;
        LogTask first(&log, "first");
        LogTask second(&log, "second");
        second.mRemoveSelf = true;
        system->AddTimer(&first);
        system->AddTimer(&second);
        system->ExecuteCommands();
        system->ExecuteCommands();
        EXPECT_EQ(log, (Log{"second", "first", "first"}));
        system->RemoveTimer(&first);
    });
}

TEST(AudioSystem, EmptyPassStillCompletesOnePass) {
    WithSystem([](System* system, TestAllocator&) {
        system->Lock();
        const u32 pass = system->GetCommandPass();
        system->Unlock();
        EXPECT_FALSE(system->IsCommandComplete(pass));
        system->ExecuteCommands();
        EXPECT_TRUE(system->IsCommandComplete(pass));
        EXPECT_FALSE(system->IsCommandComplete(pass + 1));
    });
}

TEST(AudioSystem, FullCommandBufferRefusesPostsWithoutWritingPastIt) {
    // Room for exactly four records; ASan catches any write past the end.
    const int bytes = static_cast<int>(4 * CommandBytes<LogCommand>());
    WithSystem(
        [](System* system, TestAllocator&) {
            Log log;
            for (int id = 1; id <= 4; ++id) {
                EXPECT_TRUE(PostLog(system, &log, id));
            }
            const u32 used = system->mCommandBufferUsed;
            EXPECT_FALSE(PostLog(system, &log, 5));
            EXPECT_EQ(system->mCommandBufferUsed, used);
            EXPECT_EQ(system->mCommandsDropped, 1u);

            // A zero-byte slot is the current end and reserves nothing.
            system->Lock();
            EXPECT_EQ(reinterpret_cast<u8*>(system->GetCommandSlot(0)),
                      system->mpCommandBuffer + used);
            EXPECT_EQ(system->mCommandBufferUsed, used);
            system->Unlock();

            system->ExecuteCommands();
            EXPECT_EQ(log, (Log{"command 1", "command 2", "command 3", "command 4"}));
            EXPECT_TRUE(PostLog(system, &log, 6)) << "the pass made room again";
            system->ExecuteCommands();
        },
        bytes);
}

struct ParamSeen {
    void* target = nullptr;
    std::vector<double> values;
};

u32 ParamHandler(const Command* command) {
    const auto* record = static_cast<const ParamCommand*>(command);
    auto* seen = static_cast<ParamSeen*>(record->mpTarget);
    seen->target = record->mpTarget;
    for (u32 i = 0; i < record->mCount; ++i) {
        seen->values.push_back(record->Params()[i].GetDouble());
    }
    return ParamCommand::Bytes(record->mCount);
}

TEST(AudioSystem, ParameterCommandCarriesItsParams) {
    WithSystem([](System* system, TestAllocator&) {
        ParamSeen seen;
        const Param params[] = {Param::FromDouble(1.5), Param::FromDouble(-2.0),
                                Param::FromDouble(32000.0)};
        Log log;
        system->Lock();
        ASSERT_NE(system->SetParamHandler(&ParamHandler, &seen, 3, params), nullptr);
        system->Unlock();
        ASSERT_TRUE(PostLog(system, &log, 1)) << "the next record follows the params";
        system->ExecuteCommands();
        EXPECT_EQ(seen.target, &seen);
        EXPECT_EQ(seen.values, (std::vector<double>{1.5, -2.0, 32000.0}));
        EXPECT_EQ(log, (Log{"command 1"}));
    });
}

struct ReleasedObject {
    std::vector<u32>* order;
    int marker;
};

void ReleaseObject(System*, void* context, u32 id) {
    auto* object = static_cast<ReleasedObject*>(context);
    object->order->push_back(id * 10u + static_cast<u32>(object->marker));
}

TEST(AudioSystem, ObjectRegistryKeepsFirstEntryAndRefusesSeventeenth) {
    std::vector<u32> released;
    TestAllocator allocator;
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  System* system = System::CreateInstance(&allocator, 1024);
                  ASSERT_NE(system, nullptr);
                  ReleasedObject first{&released, 1};
                  ReleasedObject second{&released, 2};
                  EXPECT_EQ(system->AddObject(7, &first, &ReleaseObject), 0);
                  EXPECT_EQ(system->AddObject(7, &second, &ReleaseObject), 0);
                  for (u32 id = 8; id < 8 + 15; ++id) {
                      EXPECT_EQ(system->AddObject(id, &first, &ReleaseObject), 0);
                  }
                  EXPECT_EQ(system->AddObject(100, &second, &ReleaseObject), -1);
                  system->Release();
              }));
    ASSERT_EQ(released.size(), 16u);
    EXPECT_EQ(released[0], 71u) << "the duplicate did not replace the first callback";
    EXPECT_EQ(released[15], 221u) << "slot order";
    EXPECT_TRUE(allocator.mLive.empty());
}

TEST(AudioSystem, VectorToOrvikMutexInstallsHooksOnceAndLocksRecursively) {
    WithSystem([](System* system, TestAllocator&) {
        system->VectorToOrvikMutex();
        EXPECT_EQ(system->mLockHook, &OrvikMutexLock);
        EXPECT_EQ(system->mUnlockHook, &OrvikMutexUnlock);
        system->Lock();
        system->VectorToOrvikMutex();  // a second install would reset the held mutex
        system->Lock();
        system->Unlock();
        system->Unlock();
        Log log;
        EXPECT_TRUE(PostLog(system, &log, 1));
        system->ExecuteCommands();
        EXPECT_EQ(log, (Log{"command 1"}));
    });
}

struct PendingRelease {
    System* system;
    TimerHandle handle;
    int passesLeft;
    int calls = 0;
};

void FinishPendingRelease(void* context, float) {
    auto* pending = static_cast<PendingRelease*>(context);
    ++pending->calls;
    if (--pending->passesLeft == 0) {
        pending->system->mPendingReleases -= 1;
        pending->system->RemoveTimer(&pending->handle);
    }
}

TEST(AudioSystem, ReleaseRunsQueuedCommandsAndWaitsForPendingReleases) {
    TestAllocator allocator;
    Log log;
    PendingRelease pending{nullptr, {}, 5};
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  System* system = System::CreateInstance(&allocator, 1024);
                  ASSERT_NE(system, nullptr);
                  pending.system = system;
                  system->Lock();
                  system->mPendingReleases = 1;
                  system->mTimerManager.AddTimer(&pending.handle, &FinishPendingRelease, &pending,
                                                 "pool", kTimerStageAfterCommands, kTimerVisible);
                  system->Unlock();
                  PostLog(system, &log, 1);
                  PostLog(system, &log, 2);
                  system->Release();
              }));
    EXPECT_EQ(log, (Log{"command 1", "command 2"}));
    EXPECT_EQ(pending.calls, 5);
    EXPECT_TRUE(allocator.mLive.empty());
}

TEST(AudioSystem, SampleRateSetsBlockDurations) {
    WithSystem([](System* system, TestAllocator&) {
        system->SetSampleRate(32000.0f);
        EXPECT_FLOAT_EQ(system->mBlockSeconds, 0.008f);
        EXPECT_EQ(system->mTimerManager.mBlockSeconds, system->mBlockSeconds);
    });
}

}  // namespace
