# Helpers that place every product in the platform root and give each an RPATH
# relative to itself, so that a copied root still finds its libraries.

# The include boundary of the three products, stated here and nowhere else:
#   sdk/    the contracts between a hosted app and the platform; sees only itself
#   src/    the message center; sees sdk/ and src/
#   zelvo/  the platform; sees sdk/ and zelvo/
#   tests/ and bench/ see all three.
# Headers are included as <zelvo/...> from sdk/, "room/File.h" from src/ or zelvo/.
# The test IncludeBoundary reads every include line and fails on one that crosses.
set(ZELVO_SDK_INCLUDE ${PROJECT_SOURCE_DIR}/sdk)
set(ZELVO_APP_INCLUDE ${PROJECT_SOURCE_DIR}/src)
set(ZELVO_PLATFORM_INCLUDE ${PROJECT_SOURCE_DIR}/zelvo)

# zelvo_sees(<target> APP|PLATFORM|ALL [PUBLIC|PRIVATE]): the include folders of
# one side of the boundary.
function(zelvo_sees target side)
  set(scope PRIVATE)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  if(side STREQUAL "APP")
    target_include_directories(${target} ${scope} ${ZELVO_SDK_INCLUDE} ${ZELVO_APP_INCLUDE})
  elseif(side STREQUAL "PLATFORM")
    target_include_directories(${target} ${scope} ${ZELVO_SDK_INCLUDE} ${ZELVO_PLATFORM_INCLUDE})
  elseif(side STREQUAL "ALL")
    target_include_directories(${target} ${scope} ${ZELVO_SDK_INCLUDE} ${ZELVO_APP_INCLUDE}
                               ${ZELVO_PLATFORM_INCLUDE} ${PROJECT_SOURCE_DIR}/tests)
  else()
    message(FATAL_ERROR "zelvo_sees: APP, PLATFORM or ALL, not ${side}")
  endif()
endfunction()

# A platform library (lib<name>.so or <name>.so) in <root>/bin.
#   zelvo_platform_library(<target> [OUTPUT_NAME <name>] [NO_PREFIX] SOURCES ...)
function(zelvo_platform_library target)
  cmake_parse_arguments(ARG "NO_PREFIX" "OUTPUT_NAME" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZELVO_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_NO_PREFIX)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  zelvo_sees(${target} PLATFORM PUBLIC)
endfunction()

# A platform program in <root>/bin.
function(zelvo_platform_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${ZELVO_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  zelvo_sees(${target} PLATFORM)
endfunction()

# A GoogleTest executable in <build>/tests/bin, registered with CTest.
#   zelvo_test(<target> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=value ...])
function(zelvo_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main Threads::Threads ${ARG_LIBS})
  zelvo_sees(${target} ALL)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
    BUILD_RPATH "${ZELVO_BIN_DIR}")
  target_compile_definitions(${target} PRIVATE
    ZELVO_TEST_ROOT="${ZELVO_ROOT}"
    ZELVO_TEST_BIN="${ZELVO_BIN_DIR}"
    ZELVO_TEST_APP_LIBRARY="${ZELVO_APP_DIR}/libmessagecenter.so"
    ZELVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(properties)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(properties)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
