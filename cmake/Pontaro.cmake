# Build helpers shared by every folder: one library target per folder, test
# programs per test folder, and the sanitizer switch.

function(pontaro_apply_sanitizers)
  if(PONTARO_SANITIZE STREQUAL "")
    return()
  endif()
  set(flags -fsanitize=${PONTARO_SANITIZE} -fno-omit-frame-pointer)
  if(PONTARO_SANITIZE MATCHES "undefined")
    list(APPEND flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${flags})
  add_link_options(-fsanitize=${PONTARO_SANITIZE})
  if(PONTARO_SANITIZE MATCHES "thread")
    # A target_clones resolver runs while the loader relocates the program,
    # before the thread sanitizer's runtime is up, and its instrumented entry
    # faults there: this build keeps only the default clone (the attribute
    # becomes an empty one).
    add_compile_options("-Dtarget_clones(...)=")
  endif()
endfunction()

# pontaro_library(<target> [DEPS <targets or libraries>...])
# Builds every .cpp/.c directly in the calling folder into one static library.
# Code includes headers by their path from the repository root.
function(pontaro_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# pontaro_tests(<name> [DEPS ...] [EXHAUSTIVE <test pattern>...])
# In a test folder: *_test.cpp files form the program <name>_tests;
# *_concurrency_test.cpp files form <name>_concurrency_tests, whose tests carry
# the CTest label "concurrency" (PONTARO_CONCURRENCY_ONLY builds only those).
# EXHAUSTIVE names (as gtest filter patterns) the single-threaded tests of
# <name>_tests that run a kernel over every input: they carry the label
# "exhaustive", which the thread sanitizer preset leaves out. With no threads
# there is nothing for it to find, and a table that takes seconds here takes
# minutes under it and runs past its time-out on a busy machine.
function(pontaro_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXHAUSTIVE" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB conc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_concurrency_test.cpp)
  set(plain ${all})
  if(conc)
    list(REMOVE_ITEM plain ${conc})
  endif()
  if(plain AND NOT PONTARO_CONCURRENCY_ONLY)
    _pontaro_test_program(${name}_tests "" ${plain} DEPS ${ARG_DEPS} EXHAUSTIVE ${ARG_EXHAUSTIVE})
  endif()
  if(conc)
    _pontaro_test_program(${name}_concurrency_tests "concurrency" ${conc} DEPS ${ARG_DEPS})
  endif()
endfunction()

function(_pontaro_test_program target labels)
  cmake_parse_arguments(ARG "" "" "DEPS;EXHAUSTIVE" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test programs start with an empty USB bus; a test plugs what it needs.
  # Concurrency programs hold the real-unit chains, whose steps may each wait
  # up to 300 s under the thread sanitizer on a loaded machine.
  if(labels STREQUAL "concurrency")
    set(props TIMEOUT 900 ENVIRONMENT PONTARO_USB_SIM=none)
  else()
    set(props TIMEOUT 300 ENVIRONMENT PONTARO_USB_SIM=none)
  endif()
  if(labels)
    list(APPEND props LABELS ${labels})
  endif()
  if(NOT ARG_EXHAUSTIVE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props})
    return()
  endif()
  # The program's tests found twice: all but the exhaustive ones, then those
  # with their label.
  list(JOIN ARG_EXHAUSTIVE ":" exhaustive)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "-${exhaustive}"
                       PROPERTIES ${props})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "${exhaustive}"
                       PROPERTIES ${props} LABELS exhaustive ${labels})
endfunction()

# pontaro_bench(<target> <sources>... [DEPS ...])
# The program's main (bench/BenchPeers.cpp) prints the ratio of each pair of
# runs that its sources declare with PONTARO_BENCH_PEER.
function(pontaro_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} pontaro_bench_peers benchmark::benchmark)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# pontaro_add_bundle_resources(<folder>)
# Adds a folder whose contents belong in the main bundle's resources.
function(pontaro_add_bundle_resources folder)
  set_property(GLOBAL APPEND PROPERTY PONTARO_BUNDLE_RESOURCE_FOLDERS ${folder})
endfunction()

# pontaro_bundle_resources(<target>)
# Copies the main bundle's resources (the GPU object's shader library, the
# engine's resource bundle) into "Resources" beside the target's executable,
# where the main bundle finds them. The executables of one folder share one
# copy: two copies into the same folder at once can fail.
function(pontaro_bundle_resources target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  string(MD5 key "${dir}")
  set(copy pontaro_bundle_resources_${key})
  if(NOT TARGET ${copy})
    get_property(folders GLOBAL PROPERTY PONTARO_BUNDLE_RESOURCE_FOLDERS)
    set(commands)
    foreach(folder IN LISTS folders)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${dir}/Resources)
    endforeach()
    add_custom_target(${copy} ${commands} VERBATIM)
  endif()
  add_dependencies(${target} ${copy})
endfunction()
