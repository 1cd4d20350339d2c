// The record kinds of the item reader: for each, the values a record starts
// from, the fields it has (a field tag stores only into the kinds that have
// it) and how a finished record reaches the database.

#include <iterator>

#include "gamedata/itemdb/ItemDBParseXML.h"

namespace {

using Texture = ItemDB::Texture;
using Song = ItemDB::Song;
using Stage = ItemDB::Stage;
using Sequence = ItemDB::Sequence;
using SequenceMotion = ItemDBParseXML::SequenceMotion;
using Displacement = ItemDB::Displacement;
using Groovy = ItemDB::Groovy;
using SvmMove = ItemDB::SvmMove;
template <class Record>
using Field = ItemDBParseXML::Field<Record>;

constexpr DanceStyle kNoStyle = static_cast<DanceStyle>(-1);

template <class Record, void (ItemDB::*Add)(const Record&)>
void Commit(ItemDB& database, const Record& record) {
    (database.*Add)(record);
}

void CommitSequenceMotion(ItemDB& database, const SequenceMotion& motion) {
    database.AddSequenceMotion(motion.mSequenceIndex, motion.mMoveSet, motion.mMoveIndex,
                               static_cast<SwingId>(motion.mSwing));
}

// A sequence starts with every slot empty and no motions counted.
constexpr Sequence EmptySequence() {
    Sequence sequence{};
    sequence.mGId = -1;
    sequence.mDanceStyle = kNoStyle;
    sequence.mLevel = -1;
    for (auto& moveSet : sequence.mSwings) {
        for (SwingId& swing : moveSet) {
            swing = static_cast<SwingId>(-1);
        }
    }
    return sequence;
}

using enum ItemDBParseXML::eTag;

constexpr Field<Texture> kTextureFields[] = {
    {kTagGId, &Texture::mGId},
    {kTagCharacter, &Texture::mCharacter},
    {kTagBodyPart, &Texture::mBodyPart},
    {kTagMesh, &Texture::mMesh},
    {kTagVariation, &Texture::mVariation},
    {kTagLevel, &Texture::mLevel},
    {kTagDanceStyle, &Texture::mDanceStyle},
};

constexpr Field<Song> kSongFields[] = {
    {kTagGId, &Song::mGId},
    {kTagLevel, &Song::mLevel},
    {kTagDanceStyle, &Song::mDanceStyle},
    {kTagSku, &Song::mSku},
    {kTagPreviewStartTime, &Song::mPreviewStartTime},
    {kTagType, &Song::mType},
    {kTagCheat, &Song::mCheat},
};

constexpr Field<Stage> kStageFields[] = {
    {kTagGId, &Stage::mGId},
};

constexpr Field<Sequence> kSequenceFields[] = {
    {kTagGId, &Sequence::mGId},
    {kTagLevel, &Sequence::mLevel},
    {kTagDanceStyle, &Sequence::mDanceStyle},
};

// A motion names its sequence by the sequence's G_ID.
constexpr Field<SequenceMotion> kSequenceMotionFields[] = {
    {kTagGId, &SequenceMotion::mSequenceIndex},
    {kTagMoveSetIndex, &SequenceMotion::mMoveSet},
    {kTagMoveIndex, &SequenceMotion::mMoveIndex},
    {kTagMotion, &SequenceMotion::mSwing},
};

constexpr Field<Displacement> kDisplacementFields[] = {
    {kTagGId, &Displacement::mGId},
    {kTagLevel, &Displacement::mLevel},
};

constexpr Field<Groovy> kGroovyFields[] = {
    {kTagGId, &Groovy::mGId},
    {kTagHalId, &Groovy::mHalId},
    {kTagLevel, &Groovy::mLevel},
    {kTagCueSoundId, &Groovy::mCueSoundId},
    {kTagMetronomeType, &Groovy::mMetronomeType},
    {kTagDanceStyle, &Groovy::mDanceStyle},
    {kTagBeatCount, &Groovy::mBeatCount},
    {kTagAnimId, &Groovy::mAnimId},
    {kTagGirlAnimBeatCount, &Groovy::mGirlAnimBeatCount},
    {kTagGirlFlourishAnimBeatCount, &Groovy::mGirlFlourishAnimBeatCount},
    {kTagGuyAnimBeatCount, &Groovy::mGuyAnimBeatCount},
    {kTagGuyFlourishAnimBeatCount, &Groovy::mGuyFlourishAnimBeatCount},
    {kTagTrainerAnimId, &Groovy::mTrainerAnimId},
    {kTagTrainerAnimBeatCount, &Groovy::mTrainerAnimBeatCount},
};

constexpr Field<SvmMove> kSvmMoveFields[] = {
    {kTagSvmId, &SvmMove::mSvmId},
    {kTagGroovyId, &SvmMove::mGroovyId},
};

}  // namespace

constinit const ItemDBParseXML::RecordLayout<Texture> ItemDBParseXML::saTextureLayout = {
    "texture", Texture{0, 0, 0, 0, 0, 0, static_cast<DanceStyle>(0)}, kTextureFields,
    std::size(kTextureFields), &Commit<Texture, &ItemDB::AddTexture>};

constinit const ItemDBParseXML::RecordLayout<Song> ItemDBParseXML::saSongLayout = {
    "song", Song{-1, -1, kNoStyle, -1, 0.0f, -1, -1}, kSongFields, std::size(kSongFields),
    &Commit<Song, &ItemDB::AddSong>};

constinit const ItemDBParseXML::RecordLayout<Stage> ItemDBParseXML::saStageLayout = {
    "stage", Stage{-1}, kStageFields, std::size(kStageFields), &Commit<Stage, &ItemDB::AddStage>};

constinit const ItemDBParseXML::RecordLayout<Sequence> ItemDBParseXML::saSequenceLayout = {
    "sequence", EmptySequence(), kSequenceFields, std::size(kSequenceFields),
    &Commit<Sequence, &ItemDB::AddSequence>};

constinit const ItemDBParseXML::RecordLayout<SequenceMotion>
    ItemDBParseXML::saSequenceMotionLayout = {
        "sequence motion", SequenceMotion{-1, -1, -1, -1}, kSequenceMotionFields,
        std::size(kSequenceMotionFields), &CommitSequenceMotion};

constinit const ItemDBParseXML::RecordLayout<Displacement> ItemDBParseXML::saDisplacementLayout = {
    "displacement", Displacement{-1, -1}, kDisplacementFields, std::size(kDisplacementFields),
    &Commit<Displacement, &ItemDB::AddDisplacement>};

constinit const ItemDBParseXML::RecordLayout<Groovy> ItemDBParseXML::saGroovyLayout = {
    "groovy move", Groovy{-1, -1, -1, -1, -1, kNoStyle, -1, -1, -1, -1, -1, -1, -1, -1},
    kGroovyFields, std::size(kGroovyFields), &Commit<Groovy, &ItemDB::AddGroovy>};

constinit const ItemDBParseXML::RecordLayout<SvmMove> ItemDBParseXML::saSvmMoveLayout = {
    "svm move", SvmMove{-1, -1}, kSvmMoveFields, std::size(kSvmMoveFields),
    &Commit<SvmMove, &ItemDB::AddSvmMove>};
