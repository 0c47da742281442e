# The warnings of every target of ours (errors with KIMBET_WERROR).
set(KIMBET_WARNINGS -Wall -Wextra $<$<BOOL:${KIMBET_WERROR}>:-Werror>)

# kimbet_batched(TARGET): TARGET's files are compiled eight to a compiler run. Most of a
# file's time goes to the headers it shares with its neighbours, so this cuts the build to a
# fraction on few cores. The files of one target must therefore not define the same
# file-local names. A class of ours whose member has a file-local type is fine inside one
# source file; the compiler warns about it only because the batch includes that file.
function(kimbet_batched target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# kimbet_module(NAME SOURCES <globs relative to core/src, one folder level each>
#               [EXCLUDE <globs>] DEPS <modules or targets>)
#
# One static library per module of the core, so that a module's tests link only what
# it stands on. A module whose globs match no source yet is an interface library.
function(kimbet_module name)
  cmake_parse_arguments(M "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  set(files)
  foreach(pattern IN LISTS M_SOURCES)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND files ${found})
  endforeach()
  foreach(pattern IN LISTS M_EXCLUDE)
    file(GLOB excluded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    if(excluded)
      list(REMOVE_ITEM files ${excluded})
    endif()
  endforeach()
  set(target kimbet_${name})
  if(files)
    add_library(${target} STATIC ${files})
    kimbet_batched(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/core/src)
    target_compile_options(${target} PRIVATE ${KIMBET_WARNINGS})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/core/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  add_library(kimbet::${name} ALIAS ${target})
endfunction()

# kimbet_test_headers(): the test framework and the JSON library, precompiled once for every
# suite; most of a small test file's compile time went to reading them.
function(kimbet_test_headers)
  add_library(kimbet_test_headers OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/headers.cpp)
  # Every suite compiles with -pthread, which the desktop's libraries ask for, since a
  # precompiled header serves only files built with the same macros.
  target_compile_options(kimbet_test_headers PRIVATE -pthread ${KIMBET_WARNINGS})
  target_link_libraries(kimbet_test_headers PRIVATE GTest::gtest GTest::gmock
                                                    nlohmann_json::nlohmann_json)
  target_precompile_headers(kimbet_test_headers PRIVATE <gmock/gmock.h> <gtest/gtest.h>
                                                        <nlohmann/json.hpp>)
endfunction()

# kimbet_test(MODULE [CONCURRENCY] [DISPLAY] [RUNNER program] [TIMEOUT seconds]
#             [SLOW cases...] [DEPS extra targets]): the
# GoogleTest suite in core/tests/<MODULE>, registered with CTest as one test per executable.
# With CONCURRENCY, its test suites named *Concurrency are a second CTest test,
# <MODULE>_concurrency, with the label "concurrency" (`make tsan` runs those), and the first
# test runs the others. With DISPLAY, the test runs under a virtual display (xvfb-run); with
# RUNNER, the program given runs the suite's executable (its one argument). SLOW names
# cases (Suite.Case patterns) that exist to show size or time: they run as a test of their
# own, <MODULE>_slow, with the label "slow" (`make test-slow`), and not in the others. Each
# test fails once it has run TIMEOUT seconds (120 unless given), so that a hang fails the run
# instead of stalling it.
function(kimbet_test module)
  cmake_parse_arguments(T "CONCURRENCY;DISPLAY" "TIMEOUT;RUNNER" "DEPS;SLOW" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  if(NOT files)
    return()
  endif()
  set(target test_${module})
  add_executable(${target} ${files})
  target_compile_options(${target} PRIVATE ${KIMBET_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    KIMBET_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    KIMBET_DATA="${PROJECT_SOURCE_DIR}/core/data")
  target_link_libraries(${target} PRIVATE kimbet::${module} ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                          nlohmann_json::nlohmann_json)
  target_compile_options(${target} PRIVATE -pthread)
  target_precompile_headers(${target} REUSE_FROM kimbet_test_headers)
  kimbet_batched(${target})
  # The cases the first test leaves to others, as a filter's negative part.
  set(others "")
  if(T_CONCURRENCY)
    list(APPEND others "*Concurrency.*")
  endif()
  list(APPEND others ${T_SLOW})
  set(filter "")
  if(others)
    list(JOIN others ":" others)
    set(filter "--gtest_filter=-${others}")
  endif()
  if(T_DISPLAY)
    find_program(KIMBET_XVFB_RUN xvfb-run REQUIRED)
    set(runner ${KIMBET_XVFB_RUN} -a)
  elseif(T_RUNNER)
    set(runner ${T_RUNNER})
  else()
    set(runner "")
  endif()
  add_test(NAME ${module} COMMAND ${runner} $<TARGET_FILE:${target}> ${filter})
  set_tests_properties(${module} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_CONCURRENCY)
    add_test(NAME ${module}_concurrency COMMAND ${target} --gtest_filter=*Concurrency.*)
    set_tests_properties(${module}_concurrency PROPERTIES LABELS concurrency TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/core/tests/tsan.supp")
    add_dependencies(concurrency_tests ${target})
  endif()
  if(T_SLOW)
    list(JOIN T_SLOW ":" slow)
    add_test(NAME ${module}_slow COMMAND ${runner} $<TARGET_FILE:${target}> --gtest_filter=${slow})
    set_tests_properties(${module}_slow PROPERTIES LABELS slow TIMEOUT 900)
  endif()
endfunction()

# kimbet_embed(TARGET SYMBOL FILE): links the bytes of FILE into TARGET, visible to C++ as
#   extern "C" const char SYMBOL[];  extern "C" const unsigned long SYMBOL_size;
# (the bytes are followed by one NUL, not counted in the size).
function(kimbet_embed target symbol file)
  # Named by target too: two programs may link different bytes under one symbol.
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/embed_${target}_${symbol}.S)
  file(WRITE ${asm}
    "    .section .rodata\n"
    "    .global ${symbol}\n"
    "    .global ${symbol}_size\n"
    "    .balign 16\n"
    "${symbol}:\n"
    "    .incbin \"${file}\"\n"
    "${symbol}_end:\n"
    "    .byte 0\n"
    "    .balign 8\n"
    "${symbol}_size:\n"
    "    .quad ${symbol}_end - ${symbol}\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${asm})
endfunction()
