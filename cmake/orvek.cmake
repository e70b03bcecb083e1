# Build helpers shared by every module.

# Warnings are errors on our own code only.
set(ORVEK_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
# The fuzz build (clang) is there to fuzz: its compiler's other warnings stay warnings.
if(ORVEK_FUZZ)
  list(REMOVE_ITEM ORVEK_WARNINGS -Werror)
endif()

# Each build folder's tests keep their files in a folder of its own under /tmp.
string(MD5 ORVEK_BUILD_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${ORVEK_BUILD_HASH}" 0 10 ORVEK_BUILD_HASH)
set(ORVEK_TEST_TMP_ROOT "/tmp/orvek-tests-${ORVEK_BUILD_HASH}")

# orvek_library(<name> [SHARED|STATIC] SOURCES ... [LINK ...])
#   A module library named after its deliverable (libwin.so, librpteng.so, ...).
#   Public include root is the repository, so code includes "platform/win/win.h".
function(orvek_library name)
  cmake_parse_arguments(A "STATIC" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
    # Every deliverable exports LibMain and WEP: a library's own calls must bind inside it.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORVEK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE ${A_PRIVATE_LINK})
endfunction()

# orvek_tests(<prefix> [LINK ...] [ENV ...])
#   Every tests/*_test.cpp of the calling folder becomes its own GoogleTest program
#   <prefix>_<file>. Each is registered twice: as is, and with the moving-block debug
#   mode of the memory manager on, so that stale pointers into moveable blocks fail.
#   DIR names another folder than the calling one (a sub-module's folder).
function(orvek_tests prefix)
  cmake_parse_arguments(A "" "DIR" "LINK;ENV;EXTRA_SOURCES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${A_DIR}/tests/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src} ${A_EXTRA_SOURCES})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_options(${exe} PRIVATE ${ORVEK_WARNINGS})
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
    # The configuration (WIN.INI, the folders the file dialogs keep) is the test's own,
    # never the user's.
    # Under /tmp, not the build folder: the program's file names are bounded (128 bytes),
    # and a test must not pass or fail by how deep its checkout lies. The hash keeps two
    # build folders apart.
    set(tmp ${ORVEK_TEST_TMP_ROOT}/${exe})
    set(env "ORVEK_TEST_TMP=${tmp}" "ORVEK_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "ORVEK_BUILD_DIR=${CMAKE_BINARY_DIR}"
            "ORVEK_CONFIG_HOME=${tmp}/config" "XDG_CONFIG_HOME=${tmp}/xdg" ${A_ENV})
    add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
    add_test(NAME ${exe}.moving COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${exe}.moving PROPERTIES
      ENVIRONMENT "${env};ORVEK_MOVE_BLOCKS=1;ORVEK_TEST_TMP=${tmp}.moving;ORVEK_CONFIG_HOME=${tmp}.moving/config;XDG_CONFIG_HOME=${tmp}.moving/xdg"
      TIMEOUT 600 LABELS moving)
  endforeach()
endfunction()

# orvek_resources(<target> <rc-file>) compiles a resource script into the target.
# Defined by tools/rc once the resource compiler exists.

# orvek_sources(<var> <dir>...) collects the .cpp files of module sub-folders, leaving
# out their tests/ folders.
function(orvek_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# orvek_fuzz_target(<name> <source> [UNDEFINED] [SOURCES ...] [DEFINITIONS ...] [LINK ...]
#                   [CORPUS <dir>] [FLOOR <n>] [RUN_SECONDS <n>])
#   A libFuzzer target built into build/fuzz/ by the fuzz build only (ORVEK_FUZZ, clang),
#   where every library is instrumented too. UNDEFINED adds UBSan to ASan; SOURCES are
#   compiled into the target itself. Each target is a test (label "fuzz"): it runs for
#   RUN_SECONDS (default 5; FUZZ_SECONDS in the environment overrides it, as `make fuzz`
#   does) from its seed corpus kept in the tree (CORPUS, default
#   tests/fuzz/corpus/<name>/), and fails on a crash, a leak, or when the coverage it
#   reached stays below FLOOR (set it a little under what the seeds alone reach): a
#   target that cannot see the code it feeds shows.
function(orvek_fuzz_target name source)
  cmake_parse_arguments(A "UNDEFINED" "RUN_SECONDS;CORPUS;FLOOR" "SOURCES;DEFINITIONS;LINK" ${ARGN})
  if(NOT ORVEK_FUZZ)
    return()
  endif()
  set(sanitizers fuzzer,address)
  if(A_UNDEFINED)
    set(sanitizers fuzzer,address,undefined)
  endif()
  add_executable(${name} ${source} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${A_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fsanitize=${sanitizers} ${ORVEK_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=${sanitizers})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
  if(NOT A_RUN_SECONDS)
    set(A_RUN_SECONDS 5)
  endif()
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
  if(NOT A_FLOOR)
    # Above what a target that sees only its harness reaches; give a FLOOR of its own.
    message(WARNING "fuzz target ${name} has no coverage FLOOR: 50 is taken")
    set(A_FLOOR 50)
  endif()
  add_test(NAME ${name}
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run_target.sh $<TARGET_FILE:${name}> ${A_RUN_SECONDS}
                   ${A_CORPUS} ${CMAKE_BINARY_DIR}/fuzztmp/${name} ${A_FLOOR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 3600
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0;ORVEK_BACKEND=headless")
endfunction()
