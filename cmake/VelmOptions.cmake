# Compiler options shared by every target of the project.

find_program(VELM_CCACHE ccache)
if(VELM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELM_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELM_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

if(VELM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Adds the shared library NAME of one deliverable. Its sources are compiled once, with hidden
# visibility, into the object library NAMEObjects, and the library is linked from those objects:
# it exports only what the headers mark VELM_EXPORT (and the flat C interfaces). Usage
# requirements (include roots, libraries, options) go on NAMEObjects and reach the library's
# users through it. The deliverable's own test suite links NAMEObjects instead of the library,
# so it reaches the internal classes and still holds the library's code exactly once.
function(velm_add_shared_library NAME)
  add_library(${NAME}Objects OBJECT ${ARGN})
  add_library(${NAME} SHARED)
  target_link_libraries(${NAME} PUBLIC ${NAME}Objects)
  set_target_properties(${NAME}Objects ${NAME} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Adds a GoogleTest executable for one module: every *.cpp in DIR, linked with the
# test-support main and the given libraries. Tests are discovered when ctest runs, under
# stable names (no parameter values). Suites whose names end in "Child" run only inside a
# child process that another test starts, so they are not listed. ENVIRONMENT_MODIFICATION
# is handed to every test of the suite (CTest's property of that name).
function(velm_add_test_suite NAME DIR)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  # Programs the tests start and fuzz targets are built on their own.
  list(FILTER _srcs EXCLUDE REGEX "/Tests/(Programs|Fuzz)/")
  add_executable(${NAME} ${_srcs})
  target_link_libraries(${NAME} PRIVATE VelmTestSupport GTest::gtest GTest::gmock ${ARG_LIBS})
  # A suite that holds a library's objects exports what the library exports, so that
  # lookups by name in the running program find them as they find the library's.
  set_target_properties(${NAME} PROPERTIES ENABLE_EXPORTS ON)
  set(_properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT_MODIFICATION)
    list(APPEND _properties ENVIRONMENT_MODIFICATION ${ARG_ENVIRONMENT_MODIFICATION})
  endif()
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_FILTER "-*Child.*"
    NO_PRETTY_VALUES
    PROPERTIES ${_properties})
endfunction()
