# project_add_fuzzer(NAME <target> SOURCES <entry>... [DEPENDS <library>...]
#                    [SEEDS <file or folder>...] [REGRESSIONS <folder>] [DICT <file>]
#                    [MAX_LEN <bytes>] [INPUT_TIMEOUT <seconds>] [LABELS <label>...]
#                    [FLAGS <libFuzzer flag>...])
#   A fuzz target: SOURCES define LLVMFuzzerTestOneInput, DEPENDS what it links.
#   With PROJECT_FUZZ (the fuzz preset, clang) it is a libFuzzer binary, and
#   the ctest test <target> (label fuzz) runs it for PROJECT_FUZZ_SECONDS over
#   its working corpus, SEEDS and REGRESSIONS, and fails on any finding; the
#   finding is kept under <build>/fuzz/<target>/findings. In that preset every
#   library is compiled with coverage and the address and undefined-behaviour
#   sanitizers (see the top CMakeLists.txt), so the fuzzer sees all code it
#   reaches. Otherwise <target> replays SEEDS and REGRESSIONS once, as the test
#   <target>_replay under LABELS, so that fixed findings stay fixed in every
#   preset.
#   REGRESSIONS defaults to fuzz/regressions/<target> beside the caller: one
#   file per fixed finding. A missing seed fails the run.
set(PROJECT_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs under ctest")
set(PROJECT_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)
if(PROJECT_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()

function(project_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;REGRESSIONS;DICT;MAX_LEN;INPUT_TIMEOUT"
    "SOURCES;DEPENDS;SEEDS;LABELS;FLAGS" ${ARGN})
  if(NOT F_REGRESSIONS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${F_NAME})
    set(F_REGRESSIONS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${F_NAME})
  endif()
  set(inputs ${F_SEEDS})
  if(F_REGRESSIONS)
    list(APPEND inputs ${F_REGRESSIONS})
  endif()

  if(NOT PROJECT_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_FUZZ_DIR}/ReplayMain.cpp)
    target_link_libraries(${F_NAME} PRIVATE ${F_DEPENDS})
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${inputs})
    set_tests_properties(${F_NAME}_replay PROPERTIES LABELS "${F_LABELS}" TIMEOUT 600)
    return()
  endif()

  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPENDS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${F_NAME})

  if(NOT F_INPUT_TIMEOUT)
    set(F_INPUT_TIMEOUT 30)
  endif()
  set(flags -timeout=${F_INPUT_TIMEOUT} -rss_limit_mb=2048 ${F_FLAGS})
  if(F_MAX_LEN)
    list(APPEND flags -max_len=${F_MAX_LEN})
  endif()
  if(F_DICT)
    list(APPEND flags -dict=${F_DICT})
  endif()
  add_test(NAME ${F_NAME}
    COMMAND ${PROJECT_FUZZ_DIR}/run-fuzzer.sh $<TARGET_FILE:${F_NAME}> ${PROJECT_FUZZ_SECONDS}
            ${CMAKE_BINARY_DIR}/fuzz/${F_NAME} ${flags} -- ${inputs})
  # The runner stops a stuck fuzzer itself; this only backs it up.
  math(EXPR limit "${PROJECT_FUZZ_SECONDS} * 2 + 600")
  set_tests_properties(${F_NAME} PROPERTIES LABELS "fuzz;${F_LABELS}" TIMEOUT ${limit} PROCESSORS 1)
endfunction()
