#pragma once

// The reader of story files: "EXPORTEVENTS", "EXPORTNARRATIVESCREENS" and
// "EXPORTGIFTS" elements hold one record each, their child elements the
// fields. It follows the item reader's scheme of tag table, blocks and
// current block.

#include "core/xml/ParseXML.h"
#include "gamedata/storydb/StoryDB.h"

class StoryDBParseXML : public cParseXML {
public:
    enum eTag : int {
        kTagExportEvents = 0,
        kTagEventId,
        kTagEventLevelNumber,
        kTagEventCharacterId,
        kTagEventStageId,
        kTagEventSongId,
        kTagIsKaraoke,
        kTagPointsNeeded,
        kTagTokensAwarded,
        kTagDifficulty,
        kTagEndAllStories,
        kTagExportGifts,
        kTagGiftId,
        kTagGiftType,
        kTagGiftSong,
        kTagGiftStage,
        kTagGiftCombo,
        kTagGiftTexture,
        kTagGiftEventId,
        kTagEndOfStory,
        kTagEndOfAllStories,
        kTagExportNarrativeScreens,
        kTagNarrativeScreenId,
        kTagScreenEventId,
        kTagOrder,
        kTagLeftCharacter,
        kTagRightCharacter,
        kTagLeftEmotion,
        kTagRightEmotion,
        kTagFadeToBlack,
        kTagSpeaker,
        kTagTextId,
        kTagImageId,
        kNumTags
    };
    static const tXMLTagInfo saTagInfo[kNumTags];

    class Block {
    public:
        explicit Block(StoryDB* database) : mDatabase(database) {}
        virtual ~Block() = default;
        virtual void Start() = 0;
        virtual void Data(int tag, const char* text, int length) = 0;
        virtual void End() = 0;

    protected:
        StoryDB* mDatabase;
    };

    class StoryEventBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        StoryDB::StoryEvent mRecord{};
    };

    class StoryNarrativeScreenBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        StoryDB::StoryNarrativeScreen mRecord{};
    };

    class StoryGiftBlock final : public Block {
    public:
        using Block::Block;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        StoryDB::StoryGift mRecord{};
    };

    explicit StoryDBParseXML(StoryDB* database);
    ~StoryDBParseXML() override;

    void OnStartElement(const char* name) override;
    void OnEndElement(const char* name) override;
    void OnCharacters(const char* text, int length) override;
    const tXMLTagInfo* GetTagInfo(int tag) const override;

private:
    Block* mCurrentBlock;
    StoryEventBlock mEventBlock;
    StoryNarrativeScreenBlock mNarrativeScreenBlock;
    StoryGiftBlock mGiftBlock;
};
