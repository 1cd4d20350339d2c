# Test sources that cannot share a unity source with the rest of their
# program although their program is a unity build: each defines a file-local
# name that another source of its program also defines, or holds a
# using-directive that would reach the sources after it. A new test source
# that clashes in a unity build is added here under its program, as a path
# from the top of the tree (cmake/test_unity_clashes.py lists them and
# checks the batches).
#
# encore_test_alone(PROGRAM SOURCES...): each source is compiled on its own.
# The property is set in the program's folder, so it holds for every program
# of that folder that compiles the source.
function(encore_test_alone program)
  if(NOT TARGET ${program})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${program}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# encore_test_batch(PROGRAM SOURCES...): sources that clash with the rest of
# their program but not with one another are compiled together, in the order
# given, as one translation unit of their own (a compile costs mostly the
# headers, so a batch of a few sources costs about what one costs alone). No
# two of them declare the same file-local name (aliases of one type and
# using-declarations of one name excepted), and a source with a
# using-directive comes after every source without one, so the directive
# reaches only sources that hold the same one. Only PROGRAM is changed: the
# sources leave its list for the batch.
function(encore_test_batch program)
  if(NOT TARGET ${program})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  if(NOT ENCORE_TEST_UNITY)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${program}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    return()
  endif()
  get_target_property(source_dir ${program} SOURCE_DIR)
  get_target_property(binary_dir ${program} BINARY_DIR)
  get_target_property(sources ${program} SOURCES)
  set(kept "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    if(NOT path IN_LIST ARGN)
      list(APPEND kept "${source}")
    endif()
  endforeach()
  list(LENGTH sources before)
  list(LENGTH kept after)
  list(LENGTH ARGN count)
  math(EXPR removed "${before} - ${after}")
  if(NOT removed EQUAL count)
    message(SEND_ERROR "encore_test_batch(${program}): not every source given is one of its sources")
  endif()
  get_property(number TARGET ${program} PROPERTY ENCORE_TEST_BATCHES)
  if(NOT number)
    set(number 0)
  endif()
  set(batch "${binary_dir}/Batch/${program}/batch_${number}.cxx")
  set(content "/* Test sources compiled together (cmake/test_unity_skip.cmake). */\n")
  foreach(source IN LISTS ARGN)
    string(APPEND content "#include \"${source}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
  set_property(TARGET ${program} PROPERTY SOURCES ${kept} "${batch}")
  set_source_files_properties("${batch}" TARGET_DIRECTORY ${program}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  math(EXPR number "${number} + 1")
  set_property(TARGET ${program} PROPERTY ENCORE_TEST_BATCHES ${number})
endfunction()

encore_test_batch(audio_effects_test
  tests/audio/effects/effects_fixture.cpp
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/effects/delay_line_test.cpp
  tests/audio/effects/delay_test.cpp
  tests/audio/effects/filter_design_test.cpp)
encore_test_alone(audio_effects_test
  tests/audio/effects/equaliser_test.cpp)
encore_test_batch(audio_engine_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/engine/balancer_test.cpp
  tests/audio/engine/dac_test.cpp
  tests/audio/engine/kernels_test.cpp
  tests/audio/engine/mixer_test.cpp
  tests/audio/engine/pan_test.cpp
  tests/audio/engine/registry_test.cpp)
encore_test_batch(audio_engine_test
  tests/audio/engine/hardware_players_test.cpp
  tests/audio/engine/plugins_test.cpp
  tests/audio/engine/submix_test.cpp
  tests/audio/engine/system_test.cpp
  tests/audio/engine/timer_test.cpp
  tests/audio/engine/voice_test.cpp
  tests/audio/engine/wiihal_test.cpp)
encore_test_alone(audio_engine_test
  tests/audio/engine/vumeter_test.cpp)
encore_test_batch(audio_game_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/game/aur9_service_test.cpp
  tests/audio/game/low_level_audio_test.cpp)
encore_test_batch(audio_layer3_test
  tests/audio/layer3/block_codec_test.cpp
  tests/audio/layer3/crosscheck_test.cpp
  tests/audio/layer3/frame_codec_test.cpp
  tests/audio/layer3/jl30_test.cpp
  tests/audio/layer3/tool_test.cpp)
encore_test_alone(audio_layer3_test
  tests/audio/layer3/core_test.cpp)
encore_test_alone(audio_legacy_layer3_test
  tests/audio/legacy/layer3/legacy_layer3_test.cpp)
encore_test_batch(audio_legacy_runtime_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/legacy/runtime/snd_channels_test.cpp
  tests/audio/legacy/runtime/snd_end_to_end_test.cpp
  tests/audio/legacy/runtime/snd_file_players_test.cpp
  tests/audio/legacy/runtime/snd_fxgraph_test.cpp
  tests/audio/legacy/runtime/snd_mixer_test.cpp
  tests/audio/legacy/runtime/snd_packet_player_test.cpp)
encore_test_batch(audio_legacy_runtime_test
  tests/audio/legacy/runtime/snd_system_test.cpp
  tests/audio/legacy/runtime/snd_unpack_test.cpp)
encore_test_batch(audio_legacy_sfilter_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp)
encore_test_batch(audio_legacy_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/legacy/crowd_bed_test.cpp
  tests/audio/legacy/oplx_interpreter_test.cpp
  tests/audio/legacy/oplx_player_test.cpp)
encore_test_alone(audio_legacy_test
  tests/audio/legacy/game_bank_test.cpp
  tests/audio/legacy/oplx_bank_test.cpp)
encore_test_alone(audio_legacy_xa_test
  tests/audio/legacy/xa/xa_legacy_decoder_test.cpp)
encore_test_alone(audio_mic_test
  tests/audio/mic/pitch_accuracy_test.cpp)
encore_test_alone(audio_music_binding_test
  tests/audio/engine/engine_fixture.cpp)
encore_test_batch(audio_music_test
  tests/audio/music/stream_decode.cpp
  tests/audio/music/mndr_core_test.cpp
  tests/audio/music/mndr_events_test.cpp
  tests/audio/music/mndr_fades_banks_test.cpp
  tests/audio/music/mndr_nodes_test.cpp)
encore_test_batch(audio_sample_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/sample/sample_fixture.cpp
  tests/audio/sample/decoder_test.cpp
  tests/audio/sample/player_test.cpp
  tests/audio/sample/stream_pool_test.cpp
  tests/audio/sample/writer_test.cpp)
encore_test_alone(audio_sample_test
  tests/audio/sample/format_test.cpp)
encore_test_batch(audio_singer_test
  tests/audio/effects/effects_fixture.cpp
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp
  tests/audio/singer/singer_fixture.cpp
  tests/audio/singer/compressor_test.cpp
  tests/audio/singer/mic_voice_test.cpp
  tests/audio/singer/packet_player_test.cpp
  tests/audio/singer/reverb_test.cpp)
encore_test_alone(audio_singer_test
  tests/audio/singer/time_stretch_test.cpp)
encore_test_batch(audio_songs_test
  tests/audio/songs/chart_test.cpp
  tests/audio/songs/demo_song_test.cpp
  tests/audio/songs/karaoke_singing_test.cpp
  tests/audio/songs/song_data_test.cpp
  tests/audio/songs/song_sabotage_test.cpp)
encore_test_alone(audio_songs_test
  tests/audio/songs/song_player_test.cpp)
encore_test_alone(audio_songs_test
  tests/audio/songs/song_preview_test.cpp)
encore_test_alone(character_population_test
  tests/characters/population/model_man_test.cpp)
encore_test_alone(characters_test
  tests/characters/adf_bank_test.cpp)
encore_test_batch(core_files_test
  tests/core/files/big_device_test.cpp
  tests/core/files/big_reader_test.cpp
  tests/core/files/engine_files_test.cpp
  tests/core/files/stream_test.cpp)
encore_test_alone(core_files_test
  tests/core/files/zindle_test.cpp)
encore_test_alone(core_math_test
  tests/core/math/catmull_rom_test.cpp)
encore_test_alone(core_math_test
  tests/core/math/matrix_test.cpp)
encore_test_alone(core_shell_test
  tests/core/shell/disc_check_test.cpp)
encore_test_batch(core_thread_test
  tests/core/thread/condition_test.cpp
  tests/core/thread/lock_test.cpp
  tests/core/thread/thread_test.cpp)
encore_test_alone(dance_control_test
  tests/dance/control/dance_control_test.cpp)
encore_test_alone(dance_gesture_test
  tests/dance/gesture/svm_benchmark_work_test.cpp)
encore_test_batch(dance_input_test
  tests/dance/input/pad_map_test.cpp
  tests/dance/input/compiler_test.cpp)
encore_test_alone(dance_input_test
  tests/dance/input/executor_test.cpp)
encore_test_batch(dance_moves_test
  tests/dance/moves/choreo_file_test.cpp
  tests/dance/moves/move_query_test.cpp)
encore_test_alone(debug_menu_test
  tests/debug/graph_items_test.cpp)
encore_test_batch(effects_test
  tests/effects/bloom_test.cpp
  tests/effects/screen_effects_test.cpp)
encore_test_alone(gamedata_saves_test
  tests/gamedata/saves/save_files_test.cpp)
encore_test_alone(gamedata_saves_test
  tests/gamedata/saves/save_manager_test.cpp)
encore_test_alone(gameflow_links_test
  tests/audio/sfx/sfx_disc.cpp)
encore_test_alone(gx_game_frame_threads_test
  tests/platform/gx/gx_game_frame_threads_test.cpp)
encore_test_batch(gx_pipeline_test
  tests/platform/gx/gx_clip_test.cpp
  tests/platform/gx/gx_raster_test.cpp
  tests/platform/gx/gx_sampler_test.cpp
  tests/platform/gx/gx_span_path_test.cpp)
encore_test_batch(movie_renderer_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp)
encore_test_batch(movie_player_machine_test
  tests/audio/engine/engine_fixture.cpp
  tests/audio/engine/graph_fixture.cpp)
encore_test_batch(movie_test
  tests/movie/audio_decoder_test.cpp
  tests/movie/avi_parser_test.cpp
  tests/movie/subtitle_test.cpp)
encore_test_batch(platform_pad_test
  tests/platform/pad/console_buttons_test.cpp
  tests/platform/pad/script_format_test.cpp)
encore_test_alone(platform_pad_test
  tests/platform/pad/window_input_test.cpp)
encore_test_alone(platform_pad_test
  tests/platform/pad/wpad_test.cpp)
encore_test_batch(render_test
  tests/render/capture_test.cpp
  tests/render/particle_render_test.cpp
  tests/render/world_model_test.cpp)
encore_test_alone(tools_mkdisc_test
  tests/tools/mkdisc/demo_disc_test.cpp)
encore_test_alone(tools_samplewriter_test
  tests/tools/samplewriter/hw_tool_test.cpp)
encore_test_alone(ui_host_test
  tests/ui/frontend/host_runtime_test.cpp)
encore_test_batch(ui_natives_test
  tests/ui/natives/audio_overlay_natives_test.cpp
  tests/ui/natives/convert_test.cpp
  tests/ui/natives/cursor_natives_test.cpp
  tests/ui/natives/game_natives_test.cpp
  tests/ui/natives/registry_test.cpp
  tests/ui/natives/save_dialog_natives_test.cpp)
encore_test_alone(ui_natives_test
  tests/ui/natives/character_natives_test.cpp)
encore_test_alone(ui_natives_test
  tests/ui/natives/natives_test.cpp)
encore_test_batch(ui_vex_test
  tests/ui/vex/library_test.cpp
  tests/ui/vex/clip_scripts_test.cpp
  tests/ui/vex/display_list_test.cpp
  tests/ui/vex/input_test.cpp)
encore_test_alone(world_test
  tests/world/game_pool_test.cpp)
