# Shared build rules of the project: warnings, floating-point mode, sanitizers,
# and small helpers for areas, tests, benchmarks and fuzz targets.

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# Aggregates are initialised with their leading members only, the rest left
# to their defaults (the tests' tables of cases and fixture records), under
# either compiler.
add_compile_options(-Wno-missing-field-initializers)

# lld links a test program in a third of the processor time the system's
# default linker takes (more with the sanitizers' runtimes); without it the
# default linker is used.
option(ENCORE_LLD "Link with lld when the compiler can use it" ON)
if(ENCORE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" ENCORE_HAVE_LLD)
  if(ENCORE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(ENCORE_SANITIZE)
  # Line tables are all a sanitizer report needs; they compile faster and give
  # smaller objects to link than full debug info.
  add_compile_options(-g1)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_definitions(ENCORE_SANITIZE=1)
endif()

if(ENCORE_FUZZ)
  # Undefined behaviour is a finding like a crash: the fuzzer halts on it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Adds every folder below ROOT (sorted, any depth) that holds a CMakeLists.txt.
# A folder's CMakeLists.txt never adds its own subfolders.
function(encore_add_areas root)
  file(GLOB_RECURSE lists LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}"
       "${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir "${list_file}" DIRECTORY)
    if(ENCORE_AREA_FILTER)
      # A partial tree for work in progress: only the folders that start with
      # one of the listed prefixes.
      set(keep FALSE)
      foreach(prefix IN LISTS ENCORE_AREA_FILTER)
        string(FIND "${dir}" "${prefix}" position)
        if(position EQUAL 0)
          set(keep TRUE)
        endif()
      endforeach()
      if(NOT keep)
        continue()
      endif()
    endif()
    add_subdirectory("${CMAKE_SOURCE_DIR}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
  endforeach()
endfunction()

# GoogleTest and GoogleMock are most of the compile time of a test source, so
# they are precompiled once and every test program reuses the header. A test
# compiled with options the header does not match falls back to the plain
# headers, so the result never depends on it.
option(ENCORE_TEST_PCH "Precompile the GoogleTest headers for the test programs" ON)
# The test programs' own sources are compiled without optimisation: the code
# under test keeps its build type (it lives in the libraries), and a test body
# costs a third of the compile time at -O0.
set(ENCORE_TEST_COMPILE_OPTIONS "-O0" CACHE STRING "Compile options of the test programs' own sources")
# The game's headers a test includes are most of what it costs to compile, so
# a test program's sources are compiled a few to a translation unit. A source
# that clashes with another of its program (a helper of the same name in an
# anonymous namespace, a file-wide using-directive) is listed in
# cmake/test_unity_skip.cmake and compiled on its own.
option(ENCORE_TEST_UNITY "Compile each test program's sources as a few unity sources" ON)
set(ENCORE_TEST_UNITY_BATCH 8 CACHE STRING "Test sources a unity source holds at most")
function(encore_add_test_headers)
  if(NOT ENCORE_TEST_PCH)
    return()
  endif()
  add_library(encore_test_headers STATIC "${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp")
  target_link_libraries(encore_test_headers PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(encore_test_headers PRIVATE ${ENCORE_TEST_COMPILE_OPTIONS})
  # SDL2's compile flags define _REENTRANT (no effect with glibc); every test
  # defines it, so programs that link SDL2 and those that do not share one header.
  target_compile_definitions(encore_test_headers PRIVATE _REENTRANT)
  target_precompile_headers(encore_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# encore_add_test(NAME SOURCES ... LIBS ... [TIMEOUT SECONDS]): one GoogleTest
# program; each case may take 300 s unless TIMEOUT says otherwise (the
# end-to-end runs of the game).
#
# By default ctest runs each program as one test, all its cases in one
# process. A process per case cost about a second of start-up each in the
# sanitizer build (relocating and leak-scanning a large program), thousands of
# times over. For work on one area, configure with -DENCORE_TEST_PER_CASE=ON
# and ctest lists every case on its own (`ctest -R Suite.Case`); either way a
# program's cases can be picked with `--gtest_filter`.
option(ENCORE_TEST_PER_CASE "List each GoogleTest case as its own ctest test" OFF)
function(encore_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} encore_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ENCORE_TEST_COMPILE_OPTIONS})
  if(TARGET encore_test_headers)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
    target_precompile_headers(${name} REUSE_FROM encore_test_headers)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ENCORE_TEST_UNITY}
                                           UNITY_BUILD_BATCH_SIZE ${ENCORE_TEST_UNITY_BATCH})
  if(ENCORE_TEST_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a source included in a unity source for a header, and warns of
    # a test fixture in an anonymous namespace as it would in a header.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ENCORE_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    # The whole program is one test: its cases run in one process, in order.
    # The time limit covers a few cases at their own limit; a program of the
    # game's end-to-end runs (those that give TIMEOUT) is started first, so a
    # long run does not end the suite alone on a machine with two cores.
    add_test(NAME ${name} COMMAND ${name} --gtest_also_run_disabled_tests
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    if(ARG_TIMEOUT GREATER 300)
      math(EXPR limit "${ARG_TIMEOUT} * 3")
      set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} COST 1000)
    else()
      set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    endif()
  endif()
endfunction()

# encore_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program. In
# builds without sanitizers a very short run of it is also a test, so a
# benchmark that breaks is seen.
function(encore_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ENCORE_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(NOT ENCORE_SANITIZE AND NOT ENCORE_FUZZ)
    add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.001)
  endif()
endfunction()

# encore_add_fuzz(NAME SOURCES ... LIBS ...): a target defining
# LLVMFuzzerTestOneInput. With ENCORE_FUZZ it is a libFuzzer program; otherwise
# it links a replay driver and a test replays its committed corpus, the folder
# fuzz/corpus/NAME.
function(encore_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY ENCORE_FUZZ_TARGETS ${name})
  if(ENCORE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # The game's reports counted, not printed, while searching
    # (fuzz/support/counted_reports.h).
    target_link_libraries(${name} PRIVATE encore_fuzz_reports_start)
  else()
    target_link_libraries(${name} PRIVATE encore_fuzz_replay)
    add_test(NAME fuzz.${name} COMMAND ${name} "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}")
  endif()
endfunction()

# Every fuzz target has its corpus folder with at least one input, and every
# corpus folder its target, so no target goes unreplayed and no corpus
# unread. Called once all fuzz targets are declared.
function(encore_check_fuzz_corpora)
  get_property(targets GLOBAL PROPERTY ENCORE_FUZZ_TARGETS)
  foreach(name IN LISTS targets)
    file(GLOB inputs LIST_DIRECTORIES false "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}/*")
    if(NOT inputs)
      message(SEND_ERROR "fuzz target ${name} has no committed input in fuzz/corpus/${name}")
    endif()
  endforeach()
  file(GLOB corpora LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}/fuzz/corpus"
       "${CMAKE_SOURCE_DIR}/fuzz/corpus/*")
  foreach(name IN LISTS corpora)
    if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}" AND NOT name IN_LIST targets)
      message(SEND_ERROR "fuzz/corpus/${name} has no fuzz target ${name}")
    endif()
  endforeach()
endfunction()

# In the fuzz build only the fuzz targets (and, through them, what they link)
# are built by default: every other target of the tree is left out of "all".
function(encore_fuzz_targets_only)
  set(pending "${CMAKE_SOURCE_DIR}")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/fuzz/" position)
    if(position EQUAL 0)
      continue()
    endif()
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endwhile()
endfunction()

# The demo disc the game-level tests play: mkdisc runs over content/ once per
# build tree, when content/ or mkdisc changes, instead of once per test
# program (a few seconds each, far more under the sanitizers). Each program
# that compiles tests/gameflow/demo_disc.cpp depends on it and is told its
# folder as ENCORE_DEMO_DISC; its DemoDisc objects copy it (a test may change
# its copy). A program that only reads the disc sets the target property
# ENCORE_READS_DEMO_DISC instead and is told the folder the same way. Called
# once all test programs are declared.
function(encore_share_demo_disc)
  if(NOT TARGET mkdisc)
    return()
  endif()
  set(shared "${CMAKE_SOURCE_DIR}/tests/gameflow/demo_disc.cpp")
  set(users "")
  set(pending "${CMAKE_SOURCE_DIR}")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(reads ${target} ENCORE_READS_DEMO_DISC)
      if(reads)
        list(APPEND users ${target})
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
        if(source STREQUAL shared)
          list(APPEND users ${target})
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(NOT users)
    return()
  endif()
  set(folder "${CMAKE_BINARY_DIR}/demo-disc")
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
  add_custom_command(
    OUTPUT "${folder}/built"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${folder}/disc" "${folder}/built"
    COMMAND sh -c "\"$0\" \"$1\" \"$2\" > \"$3\"" "$<TARGET_FILE:mkdisc>"
            "${CMAKE_SOURCE_DIR}/content" "${folder}/disc" "${folder}/mkdisc.log"
    COMMAND "${CMAKE_COMMAND}" -E touch "${folder}/built"
    DEPENDS mkdisc ${content}
    COMMENT "Building the demo disc for the tests"
    VERBATIM)
  add_custom_target(encore_demo_disc ALL DEPENDS "${folder}/built")
  foreach(target IN LISTS users)
    add_dependencies(${target} encore_demo_disc)
    set_property(TARGET ${target} APPEND PROPERTY COMPILE_DEFINITIONS
                                                  "ENCORE_DEMO_DISC=\"${folder}/disc\"")
  endforeach()
endfunction()
