#pragma once

// The record an on-stage character keeps in the game's spatial hash, among
// the typed records, so that the overlap list around one character finds the
// characters standing near it. The character files it under its bound box
// when it is placed, moves it whenever the box changes and takes it out when
// it leaves the stage.

#include "world/cVKNash.h"
#include "world/nash.h"
#include "world/world_format.h"

// The hull part of the record's id: a hull the streaming never loads, so a
// hull unload never purges a character from the lists that hold it.
constexpr tResourceID kCharacterSpaceId = 0xFFFFu << 16;

struct tCharacterSpaceRecord {
    nash::Node m_node;
    uint32_t m_kind = kSpaceCharacter;
    tResourceID m_id = kCharacterSpaceId;
    tBoundBox m_box;
    // The character, opaque here; the characters turn it back.
    void* m_owner = nullptr;
    // The hash it is filed in, none while not filed.
    cVKNash* m_nash = nullptr;
};

// Files the record under the box; false (and not filed) without a hash or
// when the hash refuses the box.
bool FileCharacterRecord(tCharacterSpaceRecord& record, cVKNash* nash, const tBoundBox& box);
// Refiles a filed record under a new box; a box the hash refuses leaves the
// record out of the hash until the next box it takes.
void MoveCharacterRecord(tCharacterSpaceRecord& record, const tBoundBox& box);
// Takes the record out of the hash it was filed in, when that hash is still
// the game's own (a game purge forgets every cell at once).
void UnfileCharacterRecord(tCharacterSpaceRecord& record);
// The character record behind a typed node, or null for any other kind.
const tCharacterSpaceRecord* CharacterRecordOf(const nash::Node* node);
