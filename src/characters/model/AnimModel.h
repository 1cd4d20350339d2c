#pragma once

// One character's skinned model, assembled from model parts (body, head,
// legs, feet, clothing ...) given as part headers, one per level of detail.
// `compile` merges the parts into one skeleton with consecutive bone
// numbers, one merged blended-matrix table per level, the pose and matrix
// arrays and the inverse bind matrices that skinning needs.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "characters/anim/AnimBlendFrame.h"
#include "characters/model/MdfArchive.h"
#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "core/math/Pose.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"
#include "render/AnimModelRenderPart.h"
#include "render/mdf_format.h"

class cAnimModel {
public:
    static constexpr int kLevels = 8;
    static constexpr int kMaxBones = mdf::kMaxBones;
    static constexpr int kMaxMorphParts = 8;
    static constexpr int kMaxMergedMatrices = 1024;
    static constexpr int kMaxMatrixReferences = 2048;
    static constexpr int kMaxRenderParts = 32;
    static constexpr int kMaxPartId = 127;

    struct tModelPartData {
        uint8_t enabled = 1;
        uint8_t ownsCopy = 0;
        tMdfModelHeader header{};
        tMdfModelHeader* source = nullptr;
        uint8_t* data = nullptr;
        std::vector<int16_t> matrixIndexList;
        std::unique_ptr<tMdfPart> copy;  // the body-shape morph's private copy
    };

    struct tModelPart {
        int32_t partId = 0;
        int32_t firstBone = 0;
        int32_t firstMorphWeight = 0;
        int32_t morphIndex = -1;
        uint64_t boneMask = 0;
        std::unique_ptr<tModelPartData> levels[kLevels];
        std::vector<int32_t> parentBones;
        tMdfBone* bones = nullptr;
        tMdfMorphChannel* morphChannels = nullptr;
        int32_t boneCount = 0;
        int32_t morphCount = 0;
        int32_t kind = 0;
    };

    struct tBlendedMatrixTable {
        int32_t count = 0;
        std::unique_ptr<tMdfBlendedMatrix[]> entries;
    };

    cAnimModel();
    ~cAnimModel();
    cAnimModel(const cAnimModel&) = delete;
    cAnimModel& operator=(const cAnimModel&) = delete;

    // Build, in this order: init, one addModelPart per part level, compile.
    void init(int capacity);
    // False (nothing added) for a level outside 0-7, a header whose records
    // are not resolved, or a new part beyond init's capacity. A second
    // header for a filled level replaces the first.
    bool addModelPart(int level, tMdfModelHeader* header, float shape, int kind);
    // The texture keys are the character's texture names as four-character
    // codes, a key's position being its texture slot. False (the model stays
    // uncompiled) when the parts break the skeleton's limits: more than 92
    // bones or 8 parts with morph targets, a parent or an influence naming a
    // missing part or bone, more than 1,024 merged matrices or 2,048 matrix
    // references at one level.
    bool compile(std::span<const int32_t> textureKeys, int32_t* textureTable, bool keepBoxes);

    bool areBlendedMatricesEqual(const tMdfBlendedMatrix& stored, const tMdfBlendedMatrix& incoming,
                                 int t0, int t1, int t2) const;
    // The index of an equal entry, or of the appended copy; -1 when the
    // table is full or an influence names a missing part or bone.
    int addBlendedMatrix(tBlendedMatrixTable& table, const tMdfBlendedMatrix* record);

    // Queries, after compile.
    void enableAllParts();
    bool isPartEnabled(int partId, int level, bool* alternate) const;
    int getBoneSkelIndex(int partId, const char* name) const;
    int getBoneSkelIndex(int partId, int bone) const;
    int getBoneParentSkelIndex(int partId, int bone) const;
    int getTotalBones(int partId) const;
    uint64_t getGraftMask(int partId, const char* names) const;
    bool getModelScreenBRect(t2Vector& min, t2Vector& max, float* depth) const;

    // Skeleton work, every frame.
    // The local pose of every bone and the morph weights from up to 64
    // frames in non-increasing priority order, each restricted to `mask`.
    // Bones no frame reaches take their bind pose, morph weights 0.
    void blend(int count, const tAnimBlendFrame* frames, uint64_t mask);
    // Lays the facial layer's frames over the character's mouth bones (the
    // clips' second part); nothing else is touched.
    void applyFacialAnim(int count, const tAnimBlendFrame* frames, eCharacter character);
    void transform(const tPose* roots, int count, uint64_t mask);
    void applyOffset(const t4Vector& offset);
    void buildSkelMatrices();
    void setSkelMatrix(int bone, const tPose& pose);
    void buildBBox();
    void mirrorSkelMatrices();
    int buildRenderPartList(int level, tAnimModelRenderPart* out, int capacity,
                            const float* offsets, int value1, int value2) const;

    // Part resolution (model archives).
    static const char* plat_resolveModelPointers(tMdfPart& part) { return part.Resolve(); }
    bool plat_resolveCharModel(tMdfModelHeader* destination, tMdfModelHeader* source,
                               const uint8_t* body, float* weights,
                               std::span<const int32_t> textureKeys, int& count, int16_t* list,
                               tBlendedMatrixTable& table);

    // Body-shape morph.
    void applyGeoMorph(tModelPartData* level, float shape);
    static void plat_applyGeoMorph(tMdfModelHeader& header, const uint8_t* geoBody,
                                   const tMdfGeoMorphTarg* target, float weight);

    // State read by the character, the renderer and the tests.
    bool isCompiled() const { return mCompiled; }
    int partCount() const { return mPartCount; }
    const tModelPart& part(int index) const { return mParts[static_cast<size_t>(index)]; }
    int partIndexById(int partId) const;
    int totalBones() const { return mTotalBones; }
    int maxPartId() const { return mMaxPartId; }
    uint64_t allPartsMask() const { return mAllPartsMask; }
    const tBlendedMatrixTable& blendedMatrixTable(int level) const { return mTables[level]; }
    int channelOffset(int bone) const { return mChannelOffsets[static_cast<size_t>(bone)]; }
    int parentSkelIndex(int bone) const;

    tBoundBox mBoundBox;
    std::vector<t4Vector> mLocalTranslations;
    std::vector<tQuaternion> mLocalRotations;
    std::vector<tBoundBox> mBoneBoxes;
    std::vector<tPose> mWorldPoses;
    std::vector<t4Matrix> mSkelMatrices;
    std::vector<t4Matrix> mInverseBinds;
    std::vector<float> mMorphWeights;
    std::vector<tQuaternion> mBindRotations;
    // The character's scale along its own x, y and z axes (the model build
    // gives it from the recipe): the skeleton matrices and boxes stretch by
    // it about the first root's pose.
    float mScale[3] = {1.0f, 1.0f, 1.0f};

private:
    // The first root's pose of the last transform, about which the scale
    // stretches the skeleton.
    tPose mRootPose = tPose::Identity;

    const tModelPart* findPart(int partId) const;
    // The model part a clip part of this class drives, or null.
    const tModelPart* drivenPart(int partClass) const;
    // Channel values of a part's bones (translation and rotation triples).
    int partChannelSpan(const tModelPart& part) const;
    // The part of an id once the id tables exist, before compile finishes.
    const tModelPart* findPartWhileCompiling(int partId) const;
    void releaseLevel(std::unique_ptr<tModelPartData>& level);

    std::vector<tModelPart> mParts;
    int mPartCapacity = 0;
    int mPartCount = 0;
    int mTotalBones = 0;
    std::vector<int32_t> mFirstBoneByPartId;
    std::vector<int32_t> mPartIndexByPartId;
    std::vector<int32_t> mChannelOffsets;
    std::vector<int32_t> mParentSkel;  // skeleton index of each bone's parent
    tBlendedMatrixTable mTables[kLevels];
    int32_t* mTextureTable = nullptr;
    int mMaxPartId = -1;
    uint64_t mAllPartsMask = 0;
    bool mCompiled = false;
};

// The skinning matrices of the last buildRenderPartList (inverse bind ×
// skeleton matrix per bone), shared by every model.
const t4Matrix* SkinningMatrices();

// The screen rectangle of a box's eight corners under `project` (the two
// stored corners first), the nearest depth when asked; false when the
// rectangle lies wholly off a screen of the given size.
bool ScreenRectOfBox(const tBoundBox& box, const std::function<t4Vector(const t4Vector&)>& project,
                     float width, float height, t2Vector& min, t2Vector& max, float* depth);
