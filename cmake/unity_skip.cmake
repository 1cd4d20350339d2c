# Sources compiled on their own in unity builds: each defines file-local
# names (helpers in anonymous namespaces, constants, enumerators) that another
# source of its library also defines, or needs its own target options. A new
# source that clashes in a unity build is added here. The game's libraries
# come first, then the tools.

set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/gameflow/modules/cOverlayModule.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/audio/engine/DelayFilters.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/engine/JxLayer3Dec.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/engine/JxLayer3DecBase.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/engine/Layer3TransformsAvx2.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/engine/SampleKernels.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/engine/System.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/audio/engine
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/audio/game/AuInGameMusicVoice.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/game/LowLevelAudioManager.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/game/song_karaoke_session.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/audio/game
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/characters/model/AnimModelGeoMorph.cpp
  ${CMAKE_SOURCE_DIR}/src/characters/model/MdfArchive.cpp
  ${CMAKE_SOURCE_DIR}/src/characters/population/CharModelManBuild.cpp
  ${CMAKE_SOURCE_DIR}/src/characters/population/FEFastLoad.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/characters
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/core/files/filesys/Device.cpp
  ${CMAKE_SOURCE_DIR}/src/core/files/filesys/Manager.cpp
  ${CMAKE_SOURCE_DIR}/src/core/files/filesys/OpenFile.cpp
  ${CMAKE_SOURCE_DIR}/src/core/files/filesys/WiiDvdFileDeviceDriver.cpp
  ${CMAKE_SOURCE_DIR}/src/core/memory/FixedSizeAllocator.cpp
  ${CMAKE_SOURCE_DIR}/src/core/memory/GeneralAllocatorBase.cpp
  ${CMAKE_SOURCE_DIR}/src/core/memory/GeneralAllocatorChecks.cpp
  ${CMAKE_SOURCE_DIR}/src/core/memory/HeapAllocators.cpp
  ${CMAKE_SOURCE_DIR}/src/core/shell/ngc_exception_checks.cpp
  ${CMAKE_SOURCE_DIR}/src/core/shell/ngc_exception_requests.cpp
  ${CMAKE_SOURCE_DIR}/src/core/sync/ngc_sync_man.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/core
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/shell/cHomeButton.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/shell_checks.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/shell
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/dance/brain/Computer.cpp
  ${CMAKE_SOURCE_DIR}/src/dance/brain/ComputerMoves.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/dance/brain
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/dance/input/InputMapLexer.cpp
  ${CMAKE_SOURCE_DIR}/src/dance/input/InputMapParser.cpp
  ${CMAKE_SOURCE_DIR}/src/dance/input/InputPreProcessor.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/dance/input
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/gamedata/igcdb/IGCPlayServices.cpp
  ${CMAKE_SOURCE_DIR}/src/gamedata/igcdb/IGCScriptSource.cpp
  ${CMAKE_SOURCE_DIR}/src/gamedata/saves/ChoreoManagerIndex.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/gamedata
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/gameflow/events/challenge_links.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/game/cMissionControl.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/game/cRezivIdudeMgr.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/game/game_overlay.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/loadscreen/LoadScreens.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/loadscreen/cInitLoadScreen.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/loadscreen/cLoadScreenTransMan.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/mediators/cCharacterMediator.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/mediators/cHUDMediator.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/mediators/cOverlayMediator.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/mediators/character_links.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/score/cDanceScorer.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/score/cSabotageManager.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/score/cScoreMediator.cpp
  ${CMAKE_SOURCE_DIR}/src/gameflow/score/cScorer.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/gameflow
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/hud/DanceFeedbackHud.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/DanceHud.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_Charger.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_ComboElements.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_DanceFeedback.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_DanceMeters.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_EndCountDown.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_FlourishElements.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_Karaoke.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_KaraokeLane.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_Metronome.cpp
  ${CMAKE_SOURCE_DIR}/src/hud/HUDElement_MicVolume.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/hud
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/movie/VideoDecoder_Vp6.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/movie
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/render/CharacterElements.cpp
  ${CMAKE_SOURCE_DIR}/src/render/ImmediateDraw.cpp
  ${CMAKE_SOURCE_DIR}/src/render/ModelDraw.cpp
  ${CMAKE_SOURCE_DIR}/src/render/RenderElements.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/render
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/render/shape/TextureConvertType.cpp
  ${CMAKE_SOURCE_DIR}/src/render/shape/TextureDxt.cpp
  ${CMAKE_SOURCE_DIR}/src/render/shape/TextureMipmap.cpp
  ${CMAKE_SOURCE_DIR}/src/render/shape/TextureSwizzle.cpp
  ${CMAKE_SOURCE_DIR}/src/render/shape/TextureWu.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/render/shape
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/ui/host/cKVTVexString.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/host/cVexAnimation.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/ui/host
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cFlowCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cGameCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cInputCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cLoadCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cMemoryCardCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cOptionsCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cOverlayCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cPersistentDataCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/cUtilCmdTranslator.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/fe_audio_links.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/natives/fe_character_links.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/ui/natives
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexActionInterpreter.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexArray.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexCIH.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexCIHMembers.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexClipMethods.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexDate.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexKey.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexLoadVars.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexMathObj.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexOpcodeHandlers.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexPaths.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexScriptColour.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexSound.cpp
  ${CMAKE_SOURCE_DIR}/src/ui/vex/VexStringMethods.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/ui/vex
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/world/stream/cHullFocus.cpp
  ${CMAKE_SOURCE_DIR}/src/world/stream/cHullMan.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src/world/stream
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The tools.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/bigtool/member_reader.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/bigtool
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/fontwriter/text_codes.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/fontwriter
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/gxscene/scene_near_floor.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/gxscene
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/l3repack/l3_sample.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/l3repack
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/mkdisc/script_archive.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/mkdisc
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/tools/renderscene/flourish_scenes.cpp
  ${CMAKE_SOURCE_DIR}/tools/renderscene/menu_scenes.cpp
  ${CMAKE_SOURCE_DIR}/tools/renderscene/roster_scene.cpp
  ${CMAKE_SOURCE_DIR}/tools/renderscene/strike_scenes.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tools/renderscene
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
