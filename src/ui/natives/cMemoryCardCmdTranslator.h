#pragma once

// "FEMemoryCard": the save screens ask the save manager to check, load and
// save the profiles-and-options file and the choreography file, drive the
// choreography index, and answer the save-data dialogs the save manager
// opened through "_level0._root.gblMCOpenDialog".
//
// Result indexes from the movies are checked against the last query's
// results: outside them "LoadChoreography" answers false and
// "DeleteChoreography" does nothing.

#include "gamedata/saves/ChoreoManager.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cMemoryCardCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cMemoryCardCmdTranslator();
    ~cMemoryCardCmdTranslator() override;
    void Initialize() override;

    static VexValue* sMethod_PopupResponseCB(VexValue*, int);
    static VexValue* sMethod_BootCheck(VexValue*, int);
    static VexValue* sMethod_MemCardCanSave(VexValue*, int);
    static VexValue* sMethod_LoadChoreography(VexValue*, int);
    static VexValue* sMethod_SaveChoreography(VexValue*, int);
    static VexValue* sMethod_DeleteChoreography(VexValue*, int);
    static VexValue* sMethod_Save(VexValue*, int);
    static VexValue* sMethod_LoadChoreographyHeaders(VexValue*, int);
    static VexValue* sMethod_LoadProfilesAndOptions(VexValue*, int);
    static VexValue* sMethod_SaveProfilesAndOptions(VexValue*, int);
    static VexValue* sMethod_PopupResponseINSSPACE(VexValue*, int);
    static VexValue* sMethod_PopupResponseINSINODE(VexValue*, int);
    static VexValue* sMethod_PopupResponseDelete(VexValue*, int);
    static VexValue* sMethod_PopupResponseCorrupt(VexValue*, int);

    // The user-made choreography the last "LoadChoreography" made active,
    // taken by the game start that follows it (a song list's choice of a
    // player's own choreography); false, and nothing kept, when that call
    // made a prebuilt one active or none was made since the last take.
    static bool TakeLoadedUserChoice(ChoreoHeader& header);
};
