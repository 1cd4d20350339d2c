// Stream pools: lending, sharing by owner, stealing by priority and the
// asynchronous release.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/StreamPool.h"
#include "core/files/stream/Stream.h"
#include "graph_fixture.h"
#include "sample_fixture.h"

namespace {

using namespace qz::audio::core;
using qz::core::filesys::Stream;

// All tests here use this id, so each one waits until GetInstance no longer finds the pool before
// its engine goes down.
constexpr u32 kPoolId = MakePlugInId('T', 'e', 's', 't');

// Its address serves as both the owner key and the context handed to Lost, so an Owner must not
// move while the pool may still call back. A null desc means there is nothing to give back.
struct Owner {
    std::vector<std::string>* log;
    std::string name;
    StreamPool* pool = nullptr;
    StreamPool::StreamDesc* desc = nullptr;
};

// What a player does when its stream is taken: it gives everything back.
void Lost(void* context) {
    Owner* owner = static_cast<Owner*>(context);
    owner->log->push_back("lost " + owner->name);
    if (owner->desc != nullptr) {
        owner->pool->ReleaseStream(owner->desc);
        // Cleared so that a second call logs the loss without releasing the same stream twice.
        owner->desc = nullptr;
    }
}

TEST(StreamPool, StealsOnlyFromLessImportantOwnersBelow100) {
    struct Case {
        std::vector<float> holders;  // acquired in this order
        float request;
        int robbed;  // index of the holder that loses its stream, -1 none
    };
    // 40 loses to 50. An equal 50 is not less important and keeps its stream. 120 is below 200 but
    // not below 100, so it is out of reach. Of two holders at 10, the one that acquired first is
    // robbed. With 30 and 10 against 20, just the second holder is less important than the
    // request.
    const std::vector<Case> cases = {
        {{40.0f}, 50.0f, 0},        {{50.0f}, 50.0f, -1},       {{120.0f}, 200.0f, -1},
        {{10.0f, 10.0f}, 20.0f, 0}, {{30.0f, 10.0f}, 20.0f, 1},
    };
    filestest::DiscDirectory disc;
    for (const Case& test : cases) {
        sampletest::WithEngine(
            [&](System* system) {
                std::vector<std::string> log;
                system->Lock();
                // There are exactly as many streams as holders, so the newcomer can get one by
                // stealing alone.
                StreamPool* pool = StreamPool::CreateInstance(
                    kPoolId, static_cast<int>(test.holders.size()), 8192, 2, system, nullptr, 0);
                ASSERT_NE(pool, nullptr);
                EXPECT_EQ(StreamPool::GetInstance(kPoolId), pool);
                // Sized once, with one slot extra for the newcomer: the pool is given pointers to
                // the elements, and a growing vector would move them.
                std::vector<Owner> owners(test.holders.size() + 1);
                for (size_t i = 0; i < test.holders.size(); ++i) {
                    owners[i] = Owner{&log, std::to_string(i), pool};
                    owners[i].desc = pool->AcquireStream(test.holders[i], &Lost, &owners[i]);
                    ASSERT_NE(owners[i].desc, nullptr);
                    // Gives each holder its own acquire time, so that the two holders of equal
                    // priority differ in age.
                    system->mMixTime += 1.0;
                }
                Owner& newcomer = owners.back();
                newcomer = Owner{&log, "new", pool};
                newcomer.desc = pool->AcquireStream(test.request, &Lost, &newcomer);
                if (test.robbed < 0) {
                    EXPECT_EQ(newcomer.desc, nullptr);
                    EXPECT_TRUE(log.empty());
                } else {
                    // No pass has run since the request, so Lost must have been called, and the
                    // stream given back, inside AcquireStream itself.
                    EXPECT_EQ(log, std::vector<std::string>{"lost " + std::to_string(test.robbed)});
                    ASSERT_NE(newcomer.desc, nullptr);
                    EXPECT_EQ(newcomer.desc->mpOwner, &newcomer);
                    EXPECT_EQ(newcomer.desc->mReferences, 1);
                    EXPECT_EQ(newcomer.desc->mPriority, test.request);
                }
                // Owners still hold streams at this point and may hear of the loss during the
                // passes below, so log and owners have to outlive those passes.
                pool->Release();
                system->Unlock();
                graphtest::Pass(system);
                graphtest::Pass(system);
                EXPECT_EQ(StreamPool::GetInstance(kPoolId), nullptr);
            },
            &disc);
    }
}

TEST(StreamPool, OneOwnerSharesOneStreamKilledAfterItsLastRelease) {
    filestest::DiscDirectory disc;
    disc.Write("long.bin", filestest::Pattern(200000));
    sampletest::WithEngine(
        [&](System* system) {
            system->Lock();
            StreamPool* pool = StreamPool::CreateInstance(kPoolId, 1, 16384, 2, system, nullptr, 0);
            // Its address is all that matters: the pool recognises the same owner by it and hands
            // out the same stream again.
            int owner = 0;
            StreamPool::StreamDesc* first = pool->AcquireStream(10.0f, nullptr, &owner);
            StreamPool::StreamDesc* second = pool->AcquireStream(10.0f, nullptr, &owner);
            EXPECT_EQ(first, second);
            EXPECT_EQ(first->mReferences, 2);
            const int request = first->mpStream->QueueFile("long.bin", 0, nullptr, nullptr, 0);
            ASSERT_NE(request, 0);
            pool->ReleaseStream(first);
            // One of the two references is left, so the stream stays in use and its request must
            // survive.
            EXPECT_EQ(first->mInUse, 1);
            EXPECT_NE(first->mpStream->GetRequestState(request), Stream::kRequestFree);
            pool->ReleaseStream(second);
            EXPECT_EQ(first->mInUse, 0);
            // Killing the stream may leave the request cancelled but not yet freed, so both states
            // count as stopped.
            const int state = first->mpStream->GetRequestState(request);
            EXPECT_TRUE(state == Stream::kRequestFree || state == Stream::kRequestCancelled)
                << state;
            pool->Release();
            system->Unlock();
            // The pool goes away over several passes, once its reader has stopped. The limit of 50
            // makes a pool that never goes fail the check below instead of hanging the test.
            for (int i = 0; i < 50 && StreamPool::GetInstance(kPoolId) != nullptr; ++i) {
                graphtest::Pass(system);
                sampletest::PlayerRig::WaitForDisc();
            }
            EXPECT_EQ(StreamPool::GetInstance(kPoolId), nullptr);
        },
        &disc);
}

TEST(StreamPool, ReleaseRefusesNewOwnersAndWaitsForTheReaderToGoIdle) {
    filestest::DiscDirectory disc;
    disc.Write("long.bin", filestest::Pattern(400000));
    sampletest::WithEngine(
        [&](System* system) {
            std::vector<std::string> log;
            system->Lock();
            StreamPool* pool = StreamPool::CreateInstance(kPoolId, 1, 65536, 2, system, nullptr, 0);
            Owner holder{&log, "holder", pool};
            holder.desc = pool->AcquireStream(10.0f, &Lost, &holder);
            ASSERT_NE(holder.desc, nullptr);
            // The holder lets its reader run on without giving the stream
            // back straight away.
            Stream* stream = holder.desc->mpStream;
            ASSERT_NE(stream->QueueFile("long.bin", 0, nullptr, nullptr, 0), 0);
            // With desc null, Lost will log the loss but release nothing, so the reader is still
            // busy when the pass runs.
            holder.desc = nullptr;
            pool->Release();
            // Priority 50 against the holder's 10 would steal the stream from an open pool; the
            // null result comes from the pending release.
            EXPECT_EQ(pool->AcquireStream(50.0f, &Lost, &log), nullptr);
            system->Unlock();
            EXPECT_NE(stream->GetState(), Stream::kStateIdle);
            graphtest::Pass(system);
            EXPECT_EQ(log, std::vector<std::string>{"lost holder"});
            // Still listed while the reader is busy.
            EXPECT_EQ(StreamPool::GetInstance(kPoolId), pool);
            // The System counts the pool as pending for as long as the busy reader keeps it alive.
            EXPECT_EQ(system->mPendingReleases, 1);
            system->Lock();
            // Stops the reader, the one thing the pool was still waiting for; the loop then gives
            // it time to go idle and passes in which to be freed.
            stream->Kill();
            system->Unlock();
            for (int i = 0; i < 50 && StreamPool::GetInstance(kPoolId) != nullptr; ++i) {
                sampletest::PlayerRig::WaitForDisc();
                graphtest::Pass(system);
            }
            EXPECT_EQ(StreamPool::GetInstance(kPoolId), nullptr);
            EXPECT_EQ(system->mPendingReleases, 0);
        },
        &disc);
}

}  // namespace
