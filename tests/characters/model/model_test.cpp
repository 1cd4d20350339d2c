// The skinned model's build: parts and levels, skeleton numbering, masks,
// channel offsets, merged blended matrices, inverse binds and the queries.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/model/AnimModel.h"
#include "core/math/skeleton_math.h"
#include "mdf_writer.h"
#include "model_fixture.h"

namespace {

using model_test::Chain;
using model_test::Compile;
using model_test::Load;
using model_test::SimplePart;

// Numbers start at 0: stem "h" with count 7 gives h0 to h6.
std::vector<std::string> Names(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(stem + std::to_string(i));
    }
    return names;
}

TEST(AnimModel, LevelsOfOnePartIdJoinOnePartAndARepeatedLevelReplacesTheFirst) {
    auto levelA = Load(SimplePart(1, Chain({"a", "b"})));
    auto levelB = Load(SimplePart(1, Chain({"x", "y", "z"})));
    auto replacement = Load(SimplePart(1, Chain({"a", "b"})));
    cAnimModel model;
    model.init(2);
    ASSERT_TRUE(model.addModelPart(0, &levelA->header, 0.0f, 0));
    ASSERT_TRUE(model.addModelPart(2, &levelB->header, 0.0f, 0));
    // Level 2 of part 1 is already taken by levelB, so this add swaps its source instead of
    // failing or making a second part.
    ASSERT_TRUE(model.addModelPart(2, &replacement->header, 0.0f, 0));
    ASSERT_TRUE(model.compile({}, nullptr, false));
    ASSERT_EQ(model.partCount(), 1);
    const cAnimModel::tModelPart& part = model.part(0);
    EXPECT_EQ(part.boneCount, 2);  // the layout of the level it was created with
    EXPECT_NE(part.levels[0], nullptr);
    ASSERT_NE(part.levels[2], nullptr);
    // Comparing addresses tells the replacement from levelB, since parts without geo-morph targets
    // are referred to directly.
    EXPECT_EQ(part.levels[2]->source, &replacement->header);
    EXPECT_EQ(part.levels[1], nullptr);
    EXPECT_TRUE(model.isPartEnabled(1, 2, nullptr));
    // The part exists but has no level 1, so asking for that level says no. The next line asks for
    // a part id the model does not have, with -1 for no particular level.
    EXPECT_FALSE(model.isPartEnabled(1, 1, nullptr));
    EXPECT_FALSE(model.isPartEnabled(3, -1, nullptr));
}

TEST(AnimModel, RefusesPartsPastTheCapacityAndUnresolvedHeaders) {
    auto a = Load(SimplePart(0, Chain({"a"})));
    auto b = Load(SimplePart(1, Chain({"b"})));
    // Extract stops before pointer resolution, which leaves the header in the state addModelPart
    // must turn down.
    auto raw = model_test::Extract(mdfgen::WritePart(SimplePart(2, Chain({"c"}))));
    cAnimModel model;
    model.init(1);
    EXPECT_TRUE(model.addModelPart(0, &a->header, 0.0f, 0));
    // The single place is taken by part 0, so a new part id is refused, while another level of
    // part 0 needs no new place and is accepted below.
    EXPECT_FALSE(model.addModelPart(0, &b->header, 0.0f, 0));
    EXPECT_TRUE(model.addModelPart(3, &a->header, 0.0f, 0));  // a level of the known part
    // Level 3 is accepted above, but 8 lies past the end of the level range.
    EXPECT_FALSE(model.addModelPart(8, &a->header, 0.0f, 0));
    EXPECT_FALSE(model.addModelPart(0, &raw->header, 0.0f, 0));
}

TEST(AnimModel, PartsSortByIdWithConsecutiveBonesMasksAndChannels) {
    // Part 1 (7 bones, with a morph target) is added before part 0 (64 bones).
    mdfgen::Part head = SimplePart(1, Chain(Names("h", 7)));
    // SimplePart made h0 a root; this hangs it on b63, the last bone of part 0, so the link
    // crosses from one part to another.
    head.bones[0].parentPart = 0;
    head.bones[0].parentBone = 63;
    // Channels are bits: 1 leaves h3 its translation alone and 0 leaves h4 nothing. Both shift the
    // offsets of the bones after them.
    head.bones[3].channels = 1;
    head.bones[4].channels = 0;
    head.morphTargets.push_back(mdfgen::MorphTarget{true, {{1, 1, 1}}, {0}, -1});
    auto headPart = Load(head);
    auto body = Load(SimplePart(0, Chain(Names("b", 64))));
    auto boneless = Load(SimplePart(4, {}));
    // The head goes in before the body on purpose: compile has to sort by part id before it
    // numbers the bones.
    auto model = Compile({headPart.get(), body.get(), boneless.get()});
    ASSERT_TRUE(model->isCompiled());

    EXPECT_EQ(model->totalBones(), 71);
    EXPECT_EQ(model->part(0).partId, 0);
    EXPECT_EQ(model->part(1).partId, 1);
    EXPECT_EQ(model->part(1).firstBone, 64);
    EXPECT_EQ(model->maxPartId(), 4);
    // Ids and indices differ once ids have gaps: id 4 sits at index 2, and the unused id 2 gives
    // -1.
    EXPECT_EQ(model->partIndexById(4), 2);
    EXPECT_EQ(model->partIndexById(2), -1);
    // Each bone sets the bit of its skeleton index mod 64, so 64 bones fill the mask completely.
    EXPECT_EQ(model->part(0).boneMask, ~uint64_t{0});
    // Bones 64-70 share bits 0-6; the morph bit is (71 + 0) mod 64 = 7.
    EXPECT_EQ(model->part(1).boneMask, uint64_t{0xFF});
    EXPECT_EQ(model->part(1).morphIndex, 0);
    // With no bones to set bits, the mask falls back to all ones, so a partial mask does not leave
    // this part out.
    EXPECT_EQ(model->part(2).boneMask, ~uint64_t{0});
    EXPECT_EQ(model->part(2).morphIndex, -1);

    EXPECT_EQ(model->getBoneSkelIndex(1, "h3"), 67);
    // A name is looked up within the given part, so a body bone is not found in the head.
    EXPECT_EQ(model->getBoneSkelIndex(1, "b3"), -1);
    // The overload taking a number adds it to the part's first bone: 64 + 2 = 66.
    EXPECT_EQ(model->getBoneSkelIndex(1, 2), 66);
    EXPECT_EQ(model->getBoneParentSkelIndex(1, 0), 63);
    EXPECT_EQ(model->getBoneParentSkelIndex(0, 0), -1);
    EXPECT_EQ(model->getTotalBones(1), 7);
    EXPECT_EQ(model->getTotalBones(2), 0);

    // Six values per bone with both channels; h3 has a translation only and
    // h4 none.
    EXPECT_EQ(model->channelOffset(67), 6 * 67);
    // The running sum is 402 before h3, 405 after its three values, still 405 after h4, and 411
    // after the six of h5, which is 6 × 68 + 3.
    EXPECT_EQ(model->channelOffset(68), 6 * 67 + 3);
    EXPECT_EQ(model->channelOffset(69), 6 * 67 + 3);
    EXPECT_EQ(model->channelOffset(70), 6 * 68 + 3);
}

TEST(AnimModel, GraftMasksSelectNamedBonesAndTheMorphBit) {
    mdfgen::Part head = SimplePart(1, Chain({"head", "l_eye", "r_eye", "jaw"}));
    head.bones[0].parentPart = 0;
    head.bones[0].parentBone = 0;
    head.morphTargets.push_back(mdfgen::MorphTarget{true, {{1, 1, 1}}, {0}, -1});
    auto headPart = Load(head);
    auto body = Load(SimplePart(0, Chain({"master", "spine"})));
    auto model = Compile({body.get(), headPart.get()});
    const uint64_t morphBit = uint64_t{1} << 6;  // T = 6, morph index 0
    // The skeleton is master 0, spine 1, head 2, l_eye 3, r_eye 4, jaw 5. All of part 1 is
    // therefore bits 2-5, or 0x3C, and the two eyes are 0x08 + 0x10 = 0x18. A null list selects
    // the whole part with its morph bit, a name that matches nothing adds no bit, and a leading
    // piece of "morph" is enough to select the morph bit.
    const struct {
        const char* names;
        uint64_t mask;
    } cases[] = {
        {nullptr, 0x3C | morphBit},
        {"l_eye,r_eye", 0x18},
        {"morph", morphBit},
        {"mor", morphBit},
        {"l_eye,nose", 0x08},
        {"nose", 0},
        {"", 0},
        {"jaw,,head", 0x24 | morphBit},  // an empty token is a prefix of "morph"
    };
    for (const auto& c : cases) {
        // The message swaps in a label because the first case passes a null pointer.
        EXPECT_EQ(model->getGraftMask(1, c.names), c.mask) << (c.names ? c.names : "(null)");
    }
    EXPECT_EQ(model->getGraftMask(0, "morph"), 0u);  // part 0 has no morph targets
    // An unknown part yields an empty mask, even for the null list that otherwise selects
    // everything.
    EXPECT_EQ(model->getGraftMask(7, nullptr), 0u);
}

TEST(AnimModel, ThreeInfluenceRecordsMergeWithinTheTolerances) {
    // Every record starts on bone 0 of part 0; the other two bones and all three weights vary.
    auto three = [](int16_t w0, uint8_t b1, int16_t w1, uint8_t b2, int16_t w2) {
        return std::vector<mdfgen::Influence>{{w0, 0, 0}, {w1, b1, 0}, {w2, b2, 0}};
    };
    // Each case is compared with weights 40, 30, 30 on bones 0, 1, 2. The last two influences may
    // come in either order, so weights are matched by bone. In the second case bone 0 differs by
    // 10, bone 2 by 20 and bone 1 by 10, all within the limits, while the next two cases go one
    // step past a limit.
    const struct {
        const char* what;
        std::vector<mdfgen::Influence> second;
        int entries;
    } cases[] = {
        {"same order, same weights", three(40, 1, 30, 2, 30), 1},
        {"last two reversed within 10, 20, 20", three(50, 2, 10, 1, 40), 1},
        {"first weight off by 11", three(51, 1, 30, 2, 30), 2},
        {"reversed, second off by 21", three(40, 2, 51, 1, 30), 2},
        {"different third bone", three(40, 1, 30, 3, 30), 2},
    };
    for (const auto& c : cases) {
        mdfgen::Part part = SimplePart(0, Chain({"a", "b", "c", "d"}));
        // These two records replace the rigid ones that SimplePart made, so the table count shows
        // directly whether they merged.
        part.blendedMatrices = {three(40, 1, 30, 2, 30), c.second};
        part.groups[0].matrices = {0, 1};
        auto loaded = Load(part);
        auto model = Compile({loaded.get()});
        EXPECT_EQ(model->blendedMatrixTable(0).count, c.entries) << c.what;
        const auto& list = model->part(0).levels[0]->matrixIndexList;
        ASSERT_EQ(list.size(), 2u);
        // A merged second record points back at entry 0, and a distinct one at entry 1, which is
        // the entry count less one either way.
        EXPECT_EQ(list[1], c.entries - 1) << c.what;
    }
}

TEST(AnimModel, MergedEntriesCarrySkeletonIndicesAndTwoInfluenceRulesAreExact) {
    mdfgen::Part legs = SimplePart(2, Chain({"thigh", "calf"}));
    legs.bones[0].parentPart = 0;
    legs.bones[0].parentBone = 1;
    // An influence reads weight, bone, part. Records 0 and 1 are equal and share an entry. Record
    // 2 differs by a single unit of weight and still gets its own, unlike three-influence records
    // with their tolerances. Record 3 blends across two parts.
    legs.blendedMatrices = {{{50, 0, 2}, {50, 1, 2}},
                            {{50, 0, 2}, {50, 1, 2}},
                            {{50, 0, 2}, {49, 1, 2}},
                            {{50, 1, 0}, {50, 1, 2}}};
    legs.groups[0].matrices = {0, 1, 2, 3};
    auto legsPart = Load(legs);
    auto body = Load(SimplePart(0, Chain({"master", "pelvis"})));
    auto model = Compile({body.get(), legsPart.get()});
    const cAnimModel::tBlendedMatrixTable& table = model->blendedMatrixTable(0);
    // Part 0's two rigid records, then three distinct records of part 2.
    ASSERT_EQ(table.count, 5);
    // Bone 0 of part 2 becomes skeleton bone 2, because part 0 holds bones 0 and 1. Matrices from
    // different parts can thus share one table.
    EXPECT_EQ(table.entries[2].influences[0].bone, 2);
    EXPECT_EQ(table.entries[2].influences[1].bone, 3);
    EXPECT_EQ(table.entries[4].influences[0].bone, 1);  // pelvis of part 0
    const auto& list = model->part(1).levels[0]->matrixIndexList;
    // The level's list keeps the order and length of the group's matrices 0, 1, 2, 3 and only
    // renames them to table entries.
    EXPECT_EQ(std::vector<int16_t>(list.begin(), list.end()), (std::vector<int16_t>{2, 2, 3, 4}));
}

TEST(AnimModel, InverseBindTimesBindIsTheIdentity) {
    std::vector<mdfgen::Bone> bones = Chain({"root", "upper", "lower", "hand"});
    // The square root of one half is both sine and cosine of 45 degrees, so a quaternion built
    // from it is a quarter turn.
    const float s = std::sqrt(0.5f);
    bones[0].bindTranslation = {1.0f, 2.0f, 3.0f};
    // Quarter turns about y and then x, followed by a third of a turn about the diagonal, do not
    // commute. Multiplying in the wrong order would therefore miss the identity.
    bones[0].bindRotation = {0.0f, s, 0.0f, s};
    bones[1].bindTranslation = {0.0f, 10.0f, 0.5f};
    bones[1].bindRotation = {s, 0.0f, 0.0f, s};
    bones[2].bindTranslation = {4.0f, 0.0f, -2.0f};
    bones[2].bindRotation = {0.5f, 0.5f, 0.5f, 0.5f};
    bones[3].bindTranslation = {0.0f, 3.0f, 0.0f};
    auto part = Load(SimplePart(0, bones));
    auto model = Compile({part.get()});
    // The bind matrices again, from the bone records.
    t4Matrix bind[4];
    for (int b = 0; b < 4; ++b) {
        const auto& r = bones[static_cast<size_t>(b)].bindRotation;
        const auto& t = bones[static_cast<size_t>(b)].bindTranslation;
        const t4Matrix local = skeleton::PoseMatrix(tQuaternion(r[0], r[1], r[2], r[3]),
                                                    t4Vector(t[0], t[1], t[2], 1.0f));
        // The child's local matrix stands on the left and its parent's bind on the right. bind[b -
        // 1] is ready because each bone's parent comes before it.
        bind[b] = b == 0 ? local : skeleton::Multiply(local, bind[b - 1]);
    }
    for (int b = 0; b < 4; ++b) {
        const t4Matrix product =
            skeleton::Multiply(model->mInverseBinds[static_cast<size_t>(b)], bind[b]);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << b << r << c;
            }
        }
    }
    // The stored bind rotation is the bone's own, relative to its parent, not the rotation
    // accumulated from the root.
    EXPECT_FLOAT_EQ(model->mBindRotations[1].x, s);
}

TEST(AnimModel, AlternateLevelsCountOnlyWhenTheCallerAsksForTheFlag) {
    mdfgen::Part alternate = SimplePart(0, Chain({"a"}));
    alternate.flags = mdf::kFlagAlternateLevel;
    auto part = Load(alternate);
    auto model = Compile({part.get()});
    bool flag = true;
    // Without a flag pointer the caller shows no interest in alternate levels, so the part counts
    // as disabled although its level is present.
    EXPECT_FALSE(model->isPartEnabled(0, -1, nullptr));
    EXPECT_FALSE(model->isPartEnabled(0, 0, nullptr));
    EXPECT_TRUE(model->isPartEnabled(0, -1, &flag));
    EXPECT_TRUE(flag);
    // The part has no level 3, so the answer is no and the flag is cleared, overwriting the true
    // left by the call before.
    EXPECT_FALSE(model->isPartEnabled(0, 3, &flag));
    EXPECT_FALSE(flag);

    // part() gives out a const reference, but the model itself is not const, so writing through
    // the cast is defined.
    cAnimModel::tModelPart& entry = const_cast<cAnimModel::tModelPart&>(model->part(0));
    entry.levels[0]->enabled = 0;
    EXPECT_FALSE(model->isPartEnabled(0, -1, &flag));
    // This switches the disabled level back on, which the next check confirms.
    model->enableAllParts();
    EXPECT_TRUE(model->isPartEnabled(0, 0, &flag));
    // The mask has all 64 bits set even though this model has a single bone.
    EXPECT_EQ(model->allPartsMask(), ~uint64_t{0});
}

TEST(AnimModel, CompileRefusesSkeletonsBeyondItsLimits) {
    // 93 bones over two parts.
    auto big = Load(SimplePart(0, Chain(Names("a", 90))));
    auto extra = Load(SimplePart(1, Chain(Names("b", 3))));
    cAnimModel tooMany;
    tooMany.init(2);
    // The results of the adds are ignored here because the refusal under test belongs to compile.
    tooMany.addModelPart(0, &big->header, 0.0f, 0);
    tooMany.addModelPart(0, &extra->header, 0.0f, 0);
    EXPECT_FALSE(tooMany.compile({}, nullptr, false));
    EXPECT_FALSE(tooMany.isCompiled());
    // A model that did not compile answers queries with an empty mask.
    EXPECT_EQ(tooMany.getGraftMask(0, nullptr), 0u);

    // A parent in a part the model lacks, and one past its part's bones.
    mdfgen::Part orphan = SimplePart(3, Chain({"x"}));
    orphan.bones[0].parentPart = 2;
    orphan.bones[0].parentBone = 0;
    auto orphanPart = Load(orphan);
    cAnimModel missing;
    missing.init(1);
    missing.addModelPart(0, &orphanPart->header, 0.0f, 0);
    EXPECT_FALSE(missing.compile({}, nullptr, false));

    mdfgen::Part far = SimplePart(3, Chain({"x"}));
    far.bones[0].parentPart = 0;
    // Part 0 exists but has one bone, so index 5 points past its end. Both parts are added, which
    // leaves the index as the sole reason to refuse.
    far.bones[0].parentBone = 5;
    auto farPart = Load(far);
    auto root = Load(SimplePart(0, Chain({"r"})));
    cAnimModel pastEnd;
    pastEnd.init(2);
    pastEnd.addModelPart(0, &root->header, 0.0f, 0);
    pastEnd.addModelPart(0, &farPart->header, 0.0f, 0);
    EXPECT_FALSE(pastEnd.compile({}, nullptr, false));

    // An influence naming a bone its part lacks.
    mdfgen::Part stray = SimplePart(0, Chain({"r"}));
    // The record is appended after the rigid one and no group lists it, yet compile still refuses:
    // all records are checked, not just those in use.
    stray.blendedMatrices.push_back({{100, 7, 0}});
    auto strayPart = Load(stray);
    cAnimModel badInfluence;
    badInfluence.init(1);
    badInfluence.addModelPart(0, &strayPart->header, 0.0f, 0);
    EXPECT_FALSE(badInfluence.compile({}, nullptr, false));
}

TEST(AnimModel, ScreenRectangleOfTheBoundBox) {
    tBoundBox box;
    box.min = t4Vector(-10.0f, 0.0f, 1.0f, 1.0f);
    box.max = t4Vector(-2.0f, 5.0f, 4.0f, 1.0f);
    // A projection that keeps x and y and takes z as the depth.
    auto keep = [](const t4Vector& p) { return p; };
    t2Vector min{0, 0};
    t2Vector max{0, 0};
    float depth = 0.0f;
    // The box lies wholly left of the screen, so the answer is no, but the rectangle and depth are
    // written all the same. The depth is the nearest z of the box.
    EXPECT_FALSE(ScreenRectOfBox(box, keep, 640.0f, 448.0f, min, max, &depth));
    EXPECT_FLOAT_EQ(min.x, -10.0f);
    EXPECT_FLOAT_EQ(max.x, -2.0f);
    EXPECT_FLOAT_EQ(max.y, 5.0f);
    EXPECT_FLOAT_EQ(depth, 1.0f);

    auto shift = [](float dx, float dy) {
        // The inner lambda captures by value because dx and dy are gone once shift returns.
        return [=](const t4Vector& p) { return t4Vector(p.x + dx, p.y + dy, p.z, 1.0f); };
    };
    // Now x runs from -5 to 3, and a partial overlap is enough. The depth pointer may be null.
    EXPECT_TRUE(ScreenRectOfBox(box, shift(5.0f, 0.0f), 640.0f, 448.0f, min, max, nullptr));
    // Each of the last three leaves by another edge: y from -6 to -1 is above the top, x from 641
    // to 649 is past 640, and y from 449 to 454 is below 448. In the last one x is on screen, so y
    // alone decides.
    EXPECT_FALSE(ScreenRectOfBox(box, shift(0.0f, -6.0f), 640.0f, 448.0f, min, max, nullptr));
    EXPECT_FALSE(ScreenRectOfBox(box, shift(651.0f, 0.0f), 640.0f, 448.0f, min, max, nullptr));
    EXPECT_FALSE(ScreenRectOfBox(box, shift(20.0f, 449.0f), 640.0f, 448.0f, min, max, nullptr));
}

}  // namespace
