# cmake -D CTEST_FILE=<file> [-D TEST_EXECUTABLE=<program> ...] -P discovered_tests.cmake
#
# ctest counts a test as skipped when its output matches its SKIP_REGULAR_EXPRESSION, whatever
# its exit code; CMake's GoogleTest module gives every discovered test gtest's "[  SKIPPED ]" as
# that pattern, which a program that then fails (a fixture's set-up throwing, a sanitizer's
# report at exit) also prints. This takes that pattern out of the tests that discovery wrote into
# CTEST_FILE, leaving SKIP_RETURN_CODE (tests/CMakeLists.txt) the only way to a skip. Run after
# gtest_discover_tests' own step; with TEST_EXECUTABLE (and the variables of CMake's
# GoogleTestAddTests.cmake) it runs that discovery first.
if(DEFINED TEST_EXECUTABLE)
  include(${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake)
endif()
set(pattern [=[SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]]=])
file(READ "${CTEST_FILE}" tests)
string(FIND "${tests}" "${pattern}" at)
if(at EQUAL -1 AND tests MATCHES "add_test")
  message(FATAL_ERROR "${CTEST_FILE}: the discovered tests do not carry the skip pattern this script removes (${pattern}); CMake's GoogleTest module changed")
endif()
string(REPLACE "${pattern}" "" tests "${tests}")
file(WRITE "${CTEST_FILE}" "${tests}")
