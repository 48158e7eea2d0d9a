# Writes the CTest registration of the end-to-end cases: one test "e2e_<function>" per test
# function that TEST_EXECUTABLE lists with -functions, into OUTPUT (included by CTest).
#
#   cmake -DTEST_EXECUTABLE=<tst_e2e> -DOUTPUT=<file> -P registertests.cmake
#
# Listing needs no display and no service: only the QGuiApplication, made on the offscreen
# platform (and, in a sanitizer build, without the leak check at exit, which has nothing to do
# with the list).
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            "${TEST_EXECUTABLE}" -functions
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${status}):\n${errors}")
endif()

string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT functions)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions listed no test function:\n${listing}")
endif()

set(content "# Written by registertests.cmake from ${TEST_EXECUTABLE} -functions.\n")
foreach(entry IN LISTS functions)
    string(REPLACE "()" "" name "${entry}")
    string(APPEND content
        "add_test(e2e_${name} \"${TEST_EXECUTABLE}\" ${name})\n"
        "set_tests_properties(e2e_${name} PROPERTIES\n"
        "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8\"\n"
        "    LABELS e2e\n"
        "    TIMEOUT 120)\n")
endforeach()
# Rewritten only when it changes, so CTest sees a stable file between builds.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
