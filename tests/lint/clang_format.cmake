# Fails when a C++ file of the project differs from what clang-format makes of it (.clang-format
# at the root). The project's own folders only: build trees and node_modules are left out.
#   cmake -DSOURCE_DIR=<root> -DCLANG_FORMAT=<program> -P clang_format.cmake
set(files)
foreach(folder src tests tools bench fuzz)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
        ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "(^|/)node_modules/")
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format (${result}): format the files above with clang-format -i")
endif()
message(STATUS "${count} files as clang-format writes them")
