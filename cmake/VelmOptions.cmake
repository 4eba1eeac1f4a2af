# Compiler options shared by every target of the project.

find_program(VELM_CCACHE ccache)
if(VELM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELM_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELM_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

# Paths in debug information, __FILE__ and so in sanitizer and fuzzer reports are relative
# to the checkout ("./VelmCore/..."), whichever clone built the object: the compiler cache
# (CCACHE_BASEDIR with CCACHE_NOHASHDIR=1) shares objects between clones, and an absolute
# path would name the clone that first built it.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")

# Unity builds: each target's sources are compiled in batches, one translation unit per batch,
# so that the Qt, GoogleTest and standard headers most files include are parsed and their
# templates instantiated once per batch instead of once per file. A file that cannot share a
# unit is marked SKIP_UNITY_BUILD_INCLUSION where its target is made.
if(VELM_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
# Test files share their GoogleTest and Qt headers more than the libraries' files do: 16 to a
# unit takes about a third less compiler time than 8 (about 1 GB of memory for the compiler).
set(VELM_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Test files compiled in one unity unit")

# mold links the large sanitised programs in a fraction of ld.bfd's time.
find_program(VELM_MOLD mold)
if(VELM_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold VELM_LINKER_MOLD)
  if(VELM_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

if(VELM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# A tree built with -fsanitize=thread (the flags given to CMake): its test programs link
# tools/TsanQtSync, which tells the sanitizer about Qt's hand-offs and names its suppressions.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=([a-z,]*,)?thread")
  set(VELM_TSAN ON)
else()
  set(VELM_TSAN OFF)
endif()

# The tests' time limits (CTest's TIMEOUT) are set for the AddressSanitizer tree. A
# ThreadSanitizer tree's entries take 1.4 to 4.5 times as long on the same core (twice the
# processor time in all), so its limits are scaled by this factor; in other trees it is 1.
if(VELM_TSAN)
  set(VELM_TEST_TIME_SCALE 3)
else()
  set(VELM_TEST_TIME_SCALE 1)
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

# Programs a person runs by hand for figures; the tests do not run them, so a build that is
# only for the tests (CI) leaves them out with -DVELM_FIGURES=OFF.
function(velm_figures_programs)
  if(NOT VELM_FIGURES)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# A sanitised test program is started thousands of times: linked at a fixed address it has no
# relative relocations for the loader to apply to its instrumented data at each start.
function(velm_link_test_program NAME)
  if(VELM_SANITIZE)
    target_link_options(${NAME} PRIVATE -no-pie)
  endif()
endfunction()

# Debian's interpreter, not whatever an environment manager puts first.
find_program(VELM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELM_PYTHON3)
  find_program(VELM_PYTHON3 python3 REQUIRED)
endif()

# Lists the tests of the GoogleTest program NAME when CTest starts (after each build of it) and
# makes the CTest entries: one per suite, and one per test for the tests that need a process
# each (cmake/velm_test_groups.py). FILTER chooses the tests listed, TIMEOUT is each test's
# limit in seconds (scaled by VELM_TEST_TIME_SCALE), the other arguments are the program's test
# sources; PROPERTIES go on every entry.
set(VELM_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/velm_test_groups.py)
function(velm_discover_test_groups NAME FILTER TIMEOUT)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${NAME})
  list(JOIN ARG_UNPARSED_ARGUMENTS "\n" _sources)
  file(WRITE ${_base}_sources.txt "${_sources}\n")
  set(_properties "")
  foreach(_value IN LISTS ARG_PROPERTIES)
    string(APPEND _properties " [==[${_value}]==]")
  endforeach()
  file(GENERATE OUTPUT ${_base}_include.cmake CONTENT
"set(_exe [==[$<TARGET_FILE:${NAME}>]==])
set(_tests [==[${_base}_tests.cmake]==])
if(NOT EXISTS \"\${_exe}\")
  add_test([==[${NAME}_NOT_BUILT]==] [==[${NAME}_NOT_BUILT]==])
elseif(NOT EXISTS \"\${_tests}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_tests}\"
       OR [==[${VELM_TEST_GROUPS_SCRIPT}]==] IS_NEWER_THAN \"\${_tests}\")
  execute_process(COMMAND [==[${VELM_PYTHON3}]==] [==[${VELM_TEST_GROUPS_SCRIPT}]==]
      \"\${_exe}\" [==[${FILTER}]==] ${TIMEOUT} [==[${_base}_sources.txt]==] \"\${_tests}\" ${VELM_TEST_TIME_SCALE}
    TIMEOUT 300
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    file(REMOVE \"\${_tests}\")
    add_test([==[${NAME}_LISTING_FAILED]==] [==[${NAME}_LISTING_FAILED]==])
  endif()
endif()
if(EXISTS \"\${_tests}\")
  include(\"\${_tests}\")
  if(VELM_DISCOVERED_TESTS)
    set_tests_properties(\${VELM_DISCOVERED_TESTS} PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]${_properties})
  endif()
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_base}_include.cmake)
endfunction()

# In a -fsanitize=thread tree, the program NAME that the tests run links tools/TsanQtSync,
# which defines Qt's entry points for the sanitizer: the program exports them, so that Qt's
# libraries call them too.
function(velm_tsan_qt_sync NAME)
  if(VELM_TSAN AND TARGET VelmTsanQtSync)
    target_link_libraries(${NAME} PRIVATE VelmTsanQtSync)
    set_target_properties(${NAME} PROPERTIES ENABLE_EXPORTS ON)
  endif()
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
  # Test files share units too. A file whose file-local helpers have the names of another
  # file's (Str, Text, fixtures' helpers) keeps them in a namespace named after the file, or is
  # marked SKIP_UNITY_BUILD_INCLUSION where its suite is made (so is a file whose QObject class
  # is looked up by its class name, which moc qualifies with the namespace).
  set_target_properties(${NAME} PROPERTIES UNITY_BUILD_BATCH_SIZE ${VELM_TEST_UNITY_BATCH_SIZE})
  # GCC warns of a test whose fixture is in its file's unnamed namespace while the test is not,
  # as if the file were a header, once the file is included in a unit.
  target_compile_options(${NAME} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${NAME} PRIVATE VelmTestSupport GTest::gtest GTest::gmock ${ARG_LIBS})
  velm_tsan_qt_sync(${NAME})
  # A suite that holds a library's objects exports what the library exports, so that
  # lookups by name in the running program find them as they find the library's.
  set_target_properties(${NAME} PROPERTIES ENABLE_EXPORTS ON)
  velm_link_test_program(${NAME})
  set(_properties)
  if(ARG_ENVIRONMENT_MODIFICATION)
    list(APPEND _properties ENVIRONMENT_MODIFICATION ${ARG_ENVIRONMENT_MODIFICATION})
  endif()
  velm_discover_test_groups(${NAME} "-*Child.*" ${ARG_TIMEOUT} ${_srcs} PROPERTIES ${_properties})
endfunction()
