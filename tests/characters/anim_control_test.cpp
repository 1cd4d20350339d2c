// Logical animations and the layered controller: the constant tables, the
// variant choice, playing with blends and fades, continuing a matching
// sequence, the update and expire rules of on-stage characters, and the
// facial layer.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "adf_writer.h"
#include "anim_fixture.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnim.h"
#include "characters/anim/anim_game_event.h"
#include "core/hash/Random.h"
#include "model/model_fixture.h"
#include "support/engine/engine_machine.h"

namespace {

// Compares the whole name, so a name passed here has to match a table entry exactly; a miss fails
// the running test and gives -1.
int GadOf(const char* name) {
    for (int g = 0; g < cGameAnimMap::kGameAnimCount; ++g) {
        if (std::strcmp(cGameAnimMap::GameAnimNames[g], name) == 0) {
            return g;
        }
    }
    ADD_FAILURE() << name;
    return -1;
}

// The parameter is unsigned, so an id of -1 arrives as a huge number and the single comparison
// covers both ends of the table.
const char* NameOfGad(uint32_t gad) {
    return gad < cGameAnimMap::kGameAnimCount ? cGameAnimMap::GameAnimNames[gad] : "none";
}

// The game event as the controller sees it. Tests change these two while a controller is alive,
// and the next call through TestEvent picks the change up. Only gHasEvent is reset by
// WithController; gEvent keeps its fields from test to test, so a test sets the fields it depends
// on.
tAnimGameEvent gEvent;
bool gHasEvent = false;
const tAnimGameEvent* TestEvent() {
    return gHasEvent ? &gEvent : nullptr;
}

// Stands in for the rider that owns the controller. It counts the sequences handed to it and
// ignores their content, so a test can tell how many were reported over several updates.
struct Owner : iRiderAnimOwner {
    eCharacter character = kCharacterKit;
    int reports = 0;
    eCharacter animCharacter() const override { return character; }
    void checkForAnimEvents(cAnimSequence* /*seq*/) override { ++reports; }
};

// Bank 0: entry 0 lasts 1 s with a trigger at frame 15, entry 1 lasts 2 s,
// entry 2 is a 1 s clip whose second part (class 1) drives three mouth
// bones. Every game animation plays entry 0 except those `bind` names.
void WithController(const std::function<void()>& body,
                    const std::vector<std::pair<const char*, int>>& bind = {}) {
    // The expected 0 is the result of the engine run. A failed ASSERT inside the lambda only
    // leaves the lambda, so if the bank does not load, body is not run at all.
    EXPECT_EQ(
        support::RunWithEngineHeap([&] {
            cAnimDataBase database;
            cGameAnimMap map;
            map.initMap();
            adfgen::Bank bank;
            const int channels[4] = {1, 1, 1, 1};
            // 31 frames span 30 intervals, one second at 30 frames a second, which puts the
            // trigger at frame 15 at 0.5 s. The 61 frames of the next clip make 2 s in the same
            // way.
            bank.clips.push_back(animfixture::SkeletonClip(1, 1, channels, 31, 31, 1));
            bank.clips.back().triggerFrames = {15};
            bank.clips.push_back(animfixture::SkeletonClip(2, 1, channels, 61, 61, 1));
            // Filled in by hand because SkeletonClip draws its values from a seed, while the
            // facial test needs a known number to look for. The first chunk stays without
            // channels, so the clip drives nothing but its class 1 part.
            adfgen::Clip mouth;
            mouth.nameHash = 3;
            mouth.frames = 31;
            mouth.framesPerChunk = 31;
            mouth.parts = 2;
            mouth.chunksPerPart = 1;
            mouth.chunks.resize(2);
            mouth.chunks[0].frames = 31;
            mouth.chunks[1].partClass = 1;
            mouth.chunks[1].frames = 31;
            // Six outputs a bone, 18 for three bones: the first three of each six are the
            // translation and get 40, the other three the rotation and get 1. Outputs 6 to 8 are
            // thus 40 and 9 to 11 are 1. Group 1 takes a single constant.
            for (int k = 0; k < 18; ++k) {
                adfgen::Channel c;
                c.group = 1;
                c.outputIndex = k;
                c.constants = {k % 6 < 3 ? 40.0f : 1.0f};
                mouth.chunks[1].channels.push_back(c);
            }
            bank.clips.push_back(mouth);
            std::vector<uint8_t> image = animfixture::BankBytes(bank);
            cAdfDataSource source;
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
            database.m_sources[0] = &source;
            // Comes before the bind loop, which overwrites single entries of this default.
            for (tAnimID& clip : map.m_anim) {
                clip = MakeAnimID(0, 0);
            }
            // A negative entry stands for an animation without a usable clip; other values are
            // entry numbers in bank 0.
            for (const auto& [name, entry] : bind) {
                map.m_anim[GadOf(name)] = entry < 0 ? kAnimIDInvalid : MakeAnimID(0, entry);
            }
            cRiderAnimBase::initAIAnimEventMap();
            gHasEvent = false;
            SetAnimGameEventSource(TestEvent);
            body();
            // A failed ASSERT in body returns from body alone, so this cleanup still runs. The
            // source and its bytes end with this lambda, whereas the event source and the channel
            // cache are reached through static calls, so both are cleared while the bank still
            // exists.
            SetAnimGameEventSource(nullptr);
            cAnimDataBase::flushChanCache();
            database.m_sources[0] = nullptr;
        }),
        0);
}

// The caller owns the result and the controller only borrows the owner, so the tests declare the
// Owner first and have the controller destroyed before it. The character is also written to the
// owner, which keeps animCharacter() in agreement with the filter.
cRiderAnim* MakeKit(Owner& owner, eCharacter character = kCharacterKit) {
    auto* anim = new cRiderAnim;
    owner.character = character;
    anim->m_rider = &owner;
    anim->m_filter = static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(character));
    return anim;
}

TEST(AIAnimTables, AttributesAndVariantRowsHoldTogether) {
    cAIAnimEventMap map;
    map.initMaps();
    std::set<uint32_t> filters;
    int rows = 0;
    for (int a = 0; a < kAIAnimCount; ++a) {
        const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(a);
        ASSERT_NE(attrs, nullptr);
        // Ids 133 to 143 are the only ones on layer 2 and 132 is the only one on layer 1. Ids 131
        // and 132 have attributes but no variant rows.
        const bool phoneme = a >= 133 && a <= 143;
        EXPECT_EQ(attrs->layer == 2, phoneme) << a;
        EXPECT_EQ(attrs->layer == 1, a == 132) << a;
        EXPECT_NE(attrs->layer, 0) << a;
        const auto& range = map.range(a);
        EXPECT_EQ(range.count == 0, a == 131 || a == 132) << a;
        for (int r = range.first; r < range.first + range.count; ++r) {
            EXPECT_EQ(cAIAnimEventMap::AnimProbVarOwner[r], a);
            // The equal weights matter to the variant test below, whose modulus of 200 is the sum
            // of two rows.
            EXPECT_EQ(cAIAnimEventMap::AnimProbVar[r].weight, 100u);
            EXPECT_LT(cAIAnimEventMap::AnimProbVar[r].gad,
                      static_cast<uint32_t>(cGameAnimMap::kGameAnimCount));
            filters.insert(cAIAnimEventMap::AnimProbVar[r].filter);
        }
        rows += range.count;
    }
    // Every row in a range names that range's id as its owner, so ranges cannot overlap; with the
    // counts adding up to the table size, no row is left without an id.
    EXPECT_EQ(rows, kAnimProbVarCount);
    // 0x517 joins the character bits 1, 2, 4, 16, 256 and 1024, and 0x2a8 the bits 8, 32, 128 and
    // 512. They share no bit, and 0x40 is in neither, which is why the next test uses it as a
    // filter that matches no row of a pair.
    EXPECT_EQ(filters, (std::set<uint32_t>{0x517, 0x2a8, 0x40, 0x80, 0x100, 0x200, 0x400}));
    EXPECT_EQ(cAIAnimEventMap::getAnimPlayAttr(309), nullptr);
    EXPECT_EQ(cAIAnimEventMap::getAnimPlayAttr(-1), nullptr);

    // Spot checks of the runs: a pair, a single, cut-scene poses, the last.
    struct Spot {
        // The names stand in row order and their number is the expected row count. The last spot
        // lists one name twice because two of its rows lead to the same animation.
        tAIAnimID a;
        int category, update, expire;
        std::vector<const char*> names;
    };
    for (const Spot& s :
         {Spot{5, 12, kUpdateCycle, kExpireIntoIdle, {"GIRL_IDLE_POP", "GUY_IDLE_POP"}},
          Spot{54, 3, kUpdateCycle, kExpireNop, {"GIRL_GROOVY_24", "GUY_GROOVY_24"}},
          Spot{123, 15, kUpdateFwd, 5, {"GIRL_FE_BREAKER_4", "GUY_FE_BREAKER_4"}},
          Spot{177, 5, kUpdateHoldLast, kExpireNop, {"TGIRL_TRAIN_CB_DOWN"}},
          Spot{184, 0, kUpdateFwd, kExpireCsIntoIdle, {"GIRL_INTRO_SLIDE3_PLAYER1_FEMALE1"}},
          Spot{190, 12, kUpdateCycle, kExpireCsIntoIdle, {"GIRL_OUTRO_SLIDE10_GIRL1"}},
          Spot{212, 12, kUpdateCycle, kExpireCsIntoIdle, {"GIRL_OUTRO_SLIDE12_GIRL_PH_IDLE"}},
          Spot{308,
               12,
               kUpdateCycle,
               kExpireCsIntoIdle,
               {"GUY_CS_IDLE_GENERIC", "GIRL_CS_IDLE_GENERIC", "CS_LUCIAN_IDLE_GENERIC",
                "CS_LUCIAN_IDLE_GENERIC"}}}) {
        const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(s.a);
        EXPECT_EQ(attrs->category, s.category) << s.a;
        EXPECT_EQ(attrs->updateRule, s.update) << s.a;
        EXPECT_EQ(attrs->expireRule, s.expire) << s.a;
        const auto& range = map.range(s.a);
        // Has to be fatal: the loop below indexes names by the row count.
        ASSERT_EQ(range.count, static_cast<int>(s.names.size())) << s.a;
        for (int k = 0; k < range.count; ++k) {
            EXPECT_STREQ(NameOfGad(cAIAnimEventMap::AnimProbVar[range.first + k].gad), s.names[k]);
        }
    }
    const tAnimPlayAttr* phoneme = cAIAnimEventMap::getAnimPlayAttr(140);
    EXPECT_FLOAT_EQ(phoneme->blendTime, 0.035f);
    EXPECT_FLOAT_EQ(phoneme->fadeOutTime, 0.035f);
    EXPECT_FLOAT_EQ(cAIAnimEventMap::getAnimPlayAttr(132)->fadeInTime, 0.23f);
}

TEST(AIAnimTables, VariantChoiceDrawsOnceAndWalksTheMatchingRows) {
    cAIAnimEventMap map;
    map.initMaps();
    const uint32_t girl = map.mapAIDToGAD(5, 0x1);
    EXPECT_STREQ(NameOfGad(girl), "GIRL_IDLE_POP");
    EXPECT_STREQ(NameOfGad(map.mapAIDToGAD(5, 0x8)), "GUY_IDLE_POP");
    // No row matches: the last row, and the generator still moves on once.
    AIsrand(7);
    // A copy of the generator moved on by one draw. If the next numbers of both agree after the
    // call, mapAIDToGAD drew exactly once.
    cRandom reference = AIrandom;
    reference.random();
    EXPECT_STREQ(NameOfGad(map.mapAIDToGAD(5, 0x40)), "GUY_IDLE_POP");
    EXPECT_EQ(AIrandom.random(), reference.random());
    // One row: chosen whatever the filter, with no draw.
    reference = AIrandom;
    // This time the reference is not moved on, so agreement means that nothing was drawn.
    EXPECT_STREQ(NameOfGad(map.mapAIDToGAD(145, 0x1)), "TGIRL_TRAIN_IDLE");
    EXPECT_EQ(AIrandom.random(), reference.random());
    // Both rows match filter 0: r = n mod 200 picks the first for 0-100.
    int first = 0;
    int second = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        AIsrand(seed);
        // Drawing from a copy shows the number mapAIDToGAD is about to use without consuming it.
        cRandom next = AIrandom;
        const uint32_t r = next.random() % 200u;
        const uint32_t gad = map.mapAIDToGAD(5, 0);
        // The bound is inclusive: 100 still picks the first row and 101 the second, so the first
        // gets 101 of the 200 values and the second 99.
        EXPECT_STREQ(NameOfGad(gad), r <= 100 ? "GIRL_IDLE_POP" : "GUY_IDLE_POP") << r;
        (r <= 100 ? first : second)++;
    }
    // Without these two checks the loop could pass with seeds that only ever reach one of the
    // rows.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // Ids without rows, and outside the table, have no game animation.
    for (tAIAnimID a : {131, 132, 309, 310, -1, 500}) {
        EXPECT_EQ(map.mapAIDToGAD(a, 0x1), kNoGameAnim) << a;
    }
}

TEST(RiderAnim, GenericFiltersByCharacter) {
    // One bit for each character, but not simply 1 << c: characters 3 and 4 have 16 and 8, and
    // characters 8 and 9 have 512 and 256.
    const int32_t expected[] = {1, 2, 4, 16, 8, 32, 64, 128, 512, 256, 1024};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(cRiderAnim::getGenericAnimFilter(static_cast<eCharacter>(c)), expected[c]);
    }
    // 11 is the first value past the last character. MakeKit casts the result to unsigned, where
    // -1 would become a filter with all bits set.
    EXPECT_EQ(cRiderAnim::getGenericAnimFilter(static_cast<eCharacter>(11)), -1);
    EXPECT_EQ(cRiderAnim::getGenericAnimFilter(kCharacterNone), -1);
}

TEST(RiderAnim, PlayStartsOnTheLayerWithBlendsAndKeepsACurrentAnimation) {
    WithController(
        [] {
            Owner owner;
            std::unique_ptr<cRiderAnim> kit(MakeKit(owner));
            cAnimSequencer* layer3 = kit->layer(3);
            // An empty layer answers with zeros, so callers may ask before anything has been
            // played.
            EXPECT_EQ(kit->getCurrentAnimFramePercent(3), 0.0f);
            EXPECT_EQ(kit->getCurrentAnimCategory(3), 0);

            // A negative blend means the animation's own blend time from its attributes. The
            // return value is the id that plays, or kAIAnimNone.
            EXPECT_EQ(kit->play(5, false, -1.0f), 5);
            cAnimSequence* first = layer3->m_head;
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(kit->getCurrentAnimID(3), 5);
            EXPECT_EQ(kit->getCurrentAnimCategory(3), 12);
            EXPECT_EQ(first->m_priority, 0);
            EXPECT_EQ(first->m_sub[0].type, cAnimSequence::kLoop);
            EXPECT_EQ(first->m_weight, 1.0f);  // alone, no fade-in
            // The clip's trigger at frame 15 is at half a second.
            ASSERT_NE(first->m_triggers, nullptr);
            EXPECT_FLOAT_EQ(first->m_triggers->time, 0.5f);
            // Again without restart: nothing changes.
            EXPECT_EQ(kit->play(5, false, -1.0f), 5);
            EXPECT_EQ(layer3->m_head, first);
            EXPECT_EQ(layer3->m_count, 1);

            // A second animation fades in over the attribute blend; the older one
            // fades out and loses its end trigger.
            kit->m_blendTimeScale = 2.0f;
            EXPECT_EQ(kit->play(7, false, -1.0f), 7);
            // New sequences enter at the head, so the older one is now behind it at index 1.
            cAnimSequence* second = layer3->m_head;
            EXPECT_EQ(layer3->m_count, 2);
            EXPECT_EQ(second->m_weight, 0.0f);
            EXPECT_FLOAT_EQ(second->m_fadeTime, 0.46f);
            EXPECT_TRUE(first->m_expireOnFade);
            EXPECT_FLOAT_EQ(first->m_fadeTime, 0.46f);
            kit->play(31, false, 0.5f);
            EXPECT_EQ(layer3->m_count, 3);
            // Blend 0 empties the layer first: the new sequence is alone at full weight.
            EXPECT_EQ(kit->play(32, false, 0.0f), 32);
            EXPECT_EQ(layer3->m_count, 1);
            EXPECT_EQ(layer3->m_head->m_weight, 1.0f);
            EXPECT_EQ(layer3->m_head->m_id, 32);

            // Nothing to play: ids without rows, and clips whose bank is not loaded.
            EXPECT_EQ(kit->play(131, false, -1.0f), kAIAnimNone);
            EXPECT_EQ(kit->play(400, false, -1.0f), kAIAnimNone);
            // Id 33 is the one whose clip the bind list at the end makes invalid, through
            // GIRL_GROOVY_3. A refused play must leave both the layer and its current id as they
            // were, which the next two checks confirm.
            EXPECT_EQ(kit->play(33, false, -1.0f), kAIAnimNone);
            EXPECT_EQ(kit->getCurrentAnimID(3), 32);
            EXPECT_EQ(layer3->m_count, 1);

            // The phonemes go to layer 2 with priority 1 and their fade-out ramp.
            kit->m_blendTimeScale = 1.0f;
            EXPECT_EQ(kit->play(140, false, -1.0f), 140);
            EXPECT_EQ(kit->layer(2)->m_head->m_priority, 1);
            EXPECT_FLOAT_EQ(kit->layer(2)->m_head->m_fadeOutTime, 0.035f);

            kit->reset();
            for (int l = 0; l < 4; ++l) {
                EXPECT_EQ(kit->layer(l)->m_count, 0);
                EXPECT_EQ(kit->getCurrentAnimID(l), kAIAnimNone);
            }
        },
        {{"GIRL_GROOVY_3", -1}});
}

TEST(RiderAnim, ReplayingAMatchingSequenceContinuesItsClock) {
    WithController([] {
        Owner owner;
        std::unique_ptr<cRiderAnim> kit(MakeKit(owner));
        cAnimSequencer* layer3 = kit->layer(3);
        kit->play(5, false, -1.0f);
        // updateAnimation counts in sixtieths of a second, so 24 is 0.4 s and 60 would be a full
        // second.
        kit->updateAnimation(24.0f);  // 0.4 s
        kit->play(4, false, 0.5f);
        // Back to 5 while the old one still fades out: its clock goes on in
        // the new sequence, which starts from the old weight.
        layer3->getSequence(1)->m_weight = 0.75f;
        kit->play(5, false, 0.5f);
        EXPECT_EQ(layer3->m_count, 2);  // the match is gone at once
        cAnimSequence* now = layer3->m_head;
        EXPECT_FLOAT_EQ(now->m_sub[0].time, 0.4f);
        EXPECT_EQ(now->m_weight, 0.75f);
        // Only the missing part of the fade is left to run: 0.5 s * (1 - 0.75) = 0.125 s.
        EXPECT_FLOAT_EQ(now->m_fadeTime, 0.125f);
        EXPECT_EQ(layer3->getSequence(1)->m_id, 4);

        // A different pose is no match: the clock restarts.
        kit->play(4, false, 0.5f);
        // Changed after the older 5 was started, so that sequence still holds the former position
        // and no longer equals what play asks for. The new sequence takes over the controller's
        // pose.
        kit->m_pose.position.x = 1.0f;
        kit->play(5, false, 0.5f);
        EXPECT_EQ(layer3->m_head->m_sub[0].time, 0.0f);
        EXPECT_EQ(layer3->m_head->m_weight, 0.0f);
        EXPECT_EQ(layer3->m_head->m_pose.position.x, 1.0f);

        // With restart the same animation starts over and fades in.
        kit->updateAnimation(12.0f);
        kit->play(5, true, 0.5f);
        EXPECT_EQ(layer3->m_head->m_sub[0].time, 0.0f);
        EXPECT_EQ(layer3->m_head->m_weight, 0.0f);
        // The full half second, not shortened by the weight of the sequence it replaces.
        EXPECT_FLOAT_EQ(layer3->m_head->m_fadeTime, 0.5f);

        // The position is a fraction of the clip's length, not a time in seconds.
        kit->setAnimPosition(0.5f);
        EXPECT_FLOAT_EQ(kit->getCurrentAnimFramePercent(3), 0.5f);
        kit->setAnimTimescale(2.0f);
        EXPECT_EQ(layer3->m_head->m_timeScale, 2.0f);
    });
}

TEST(RiderAnim, BlendTimeScaleZeroKeepsOnlyTheNewestOnce) {
    WithController([] {
        Owner owner;
        std::unique_ptr<cRiderAnim> kit(MakeKit(owner));
        kit->play(5, false, -1.0f);
        kit->play(4, false, -1.0f);
        kit->play(6, false, -1.0f);
        ASSERT_EQ(kit->layer(3)->m_count, 3);
        // Trimming happens at the change to 0: the newest sequence of the layer stays and the two
        // older ones go.
        kit->setBlendTimeScale(0.0f);
        EXPECT_EQ(kit->layer(3)->m_count, 1);
        EXPECT_EQ(kit->layer(3)->m_head->m_id, 6);
        // Goes straight to the sequencer, past the controller's play, so the layer can hold two
        // sequences although the scale is 0. Setting 0 again is no change and leaves both in
        // place.
        kit->layer(3)->playAndLoop(5, MakeAnimID(0, 0), 0.0f);
        kit->setBlendTimeScale(0.0f);
        EXPECT_EQ(kit->layer(3)->m_count, 2);
        // At scale 0 every play empties its layer.
        kit->play(31, false, -1.0f);
        EXPECT_EQ(kit->layer(3)->m_count, 1);
    });
}

TEST(RiderAnim, ExpireRulesFollowTheEventStyleAndTheCharacter) {
    WithController([] {
        // One ending to play through: `play` is started under the given event and style, and
        // `next` is the current id expected once its end has been handled.
        struct Case {
            const char* what;
            eCharacter character;
            bool event;
            int style;
            tAIAnimID play;
            tAIAnimID next;
        };
        // Style 0 leads to idle 5, style 1 to 4 and style 2 to 6, while the entrance under style 1
        // goes to 7 instead. The trainer's 25 still follows the style, but her 26 goes to 145 and
        // Lucian's 28 to 279.
        const Case cases[] = {
            {"entrance into the style's transition idle", kCharacterKit, true, 1, 19, 7},
            {"hook ending into the style idle", kCharacterKit, true, 2, 55, 6},
            {"end into the style idle", kCharacterTGirl, true, 0, 25, 5},
            {"trainer's second end into her idle", kCharacterTGirl, true, 0, 26, 145},
            {"Lucian's end into his idle", kCharacterLucian, true, 0, 28, 279},
            {"combo into the style idle", kCharacterKit, true, 1, 99, 4},
            {"no event: style other", kCharacterKit, false, 0, 7, 0},
            {"cut-scene pose keeps its sequence", kCharacterKit, true, 0, 184, kAIAnimCSIdle},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Owner owner;
            std::unique_ptr<cRiderAnim> anim(MakeKit(owner, c.character));
            gHasEvent = c.event;
            gEvent.danceStyle = c.style;
            ASSERT_EQ(anim->play(c.play, false, -1.0f), c.play);
            cAnimSequence* ending = anim->layer(3)->m_head;
            // Half of the one-second clip: the end has not been reached, so expireAnimation must
            // not change anything yet.
            anim->updateAnimation(30.0f);
            anim->expireAnimation();
            EXPECT_EQ(anim->getCurrentAnimID(3), c.play);
            anim->updateAnimation(31.0f);
            // 30 and 31 sixtieths add up to just over the clip's one second. Bit 63 records the
            // end trigger, and it is read before expireAnimation, which may put another sequence
            // in place of this one.
            EXPECT_NE(ending->m_firedMask & (uint64_t{1} << 63), 0u);
            anim->expireAnimation();
            EXPECT_EQ(anim->getCurrentAnimID(3), c.next);
            if (c.next == kAIAnimCSIdle) {
                // For the cut-scene idle only the layer's current id changes. The sequence at the
                // head is the same object as before, so its own id is not compared with the
                // expected one.
                EXPECT_EQ(anim->layer(3)->m_head, ending);
                EXPECT_EQ(anim->layer(3)->m_count, 1);
            } else {
                EXPECT_EQ(anim->layer(3)->m_head->m_id, c.next);
            }
            // Expiring again hands nothing more to the rules.
            const tAIAnimID now = anim->getCurrentAnimID(3);
            anim->expireAnimation();
            EXPECT_EQ(anim->getCurrentAnimID(3), now);
        }
        gHasEvent = false;
    });
}

TEST(RiderAnim, UpdateRulesHoldLoopOrEndAndReportEvents) {
    WithController([] {
        Owner owner;
        std::unique_ptr<cRiderAnim> trainer(MakeKit(owner, kCharacterTGirl));
        // A held clip with expire rule NOP has no end trigger: it holds its
        // last frame until replaced.
        ASSERT_EQ(trainer->play(176, false, -1.0f), 176);
        cAnimSequence* held = trainer->layer(3)->m_head;
        // 90 sixtieths are 1.5 s on a one-second clip: the held clip stops at 1.0, and the cycling
        // one below wraps to 0.5.
        trainer->updateAnimation(90.0f);
        trainer->expireAnimation();
        EXPECT_EQ(trainer->layer(3)->m_head, held);
        EXPECT_FLOAT_EQ(held->m_sub[0].time, 1.0f);
        EXPECT_EQ(held->m_firedMask & (uint64_t{1} << 63), 0u);
        EXPECT_EQ(trainer->getCurrentAnimID(3), 176);
        // A cycling clip wraps.
        trainer->play(145, false, 0.0f);
        trainer->updateAnimation(90.0f);
        EXPECT_FLOAT_EQ(trainer->layer(3)->m_head->m_sub[0].time, 0.5f);
        EXPECT_EQ(owner.reports, 2);
        // A fade that ends with expiry removes the sequence, and it is not
        // reported.
        trainer->layer(3)->m_head->fadeOutAndExpire(0.1f);
        // One second, well past the 0.1 s fade, so the sequence is gone within this single update.
        trainer->updateAnimation(60.0f);
        EXPECT_EQ(trainer->layer(3)->m_count, 0);
        EXPECT_EQ(owner.reports, 2);
        // A sequence without a rule advances nothing but is still reported.
        cAnimSequence* bare = trainer->layer(1)->playAndHold(kAIAnimNone, MakeAnimID(0, 0), 0.0f);
        trainer->updateAnimation(30.0f);
        EXPECT_EQ(bare->m_sub[0].time, 0.0f);
        EXPECT_EQ(owner.reports, 3);
    });
}

TEST(RiderAnim, FacialLayerAdvancesButIsAppliedOnlyWithTheEventsFlag) {
    WithController(
        [] {
            std::vector<std::string> names;
            // 52 body bones take indices 0 to 51, so the three head bones that hang from bone 51
            // become 52 to 54 in the compiled model. The checks below read the model by these
            // indices.
            for (int j = 0; j < 52; ++j) {
                names.push_back("b" + std::to_string(j));
            }
            std::vector<mdfgen::Bone> bodyBones = model_test::Chain(names);
            auto body = model_test::Load(model_test::SimplePart(0, bodyBones));
            std::vector<mdfgen::Bone> headBones(3);
            for (int j = 0; j < 3; ++j) {
                headBones[j].name = "mouth" + std::to_string(j);
                headBones[j].parentPart = 0;
                headBones[j].parentBone = 51;
            }
            auto head = model_test::Load(model_test::SimplePart(1, headBones));
            auto model = model_test::Compile({body.get(), head.get()});
            Owner owner;
            std::unique_ptr<cRiderAnim> kit(MakeKit(owner));
            // Id 140 plays GIRL_PHONEME_O, bound below to the mouth clip. Blend 0 gives it full
            // weight at once, so the clip's 40 arrives in the model unblended.
            ASSERT_EQ(kit->play(140, false, 0.0f), 140);
            gHasEvent = true;
            gEvent.facialAnimation = false;
            kit->updateAnimation(6.0f);
            EXPECT_FLOAT_EQ(kit->layer(2)->m_head->m_sub[0].time, 0.1f);
            kit->setupAnimation(model.get(), kCharacterKit, ~uint64_t{0});
            EXPECT_EQ(model->mLocalTranslations[52].x, 0.0f);  // bind
            gEvent.facialAnimation = true;
            kit->setupAnimation(model.get(), kCharacterKit, ~uint64_t{0});
            EXPECT_EQ(model->mLocalTranslations[52].x, 40.0f);
            EXPECT_EQ(model->mLocalTranslations[54].x, 0.0f);  // not a mouth bone
            // Only characters 0-5 take facial animation.
            kit->setupAnimation(model.get(), kCharacterTGirl, ~uint64_t{0});
            EXPECT_EQ(model->mLocalTranslations[52].x, 0.0f);
            gHasEvent = false;
        },
        {{"GIRL_PHONEME_O", 2}});
}

}  // namespace
