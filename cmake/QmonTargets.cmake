# Helpers shared by every folder's CMakeLists.txt.

# qmon_core_library(NAME SOURCES... [LIBS ...]): a static library of the Qt-free core.
function(qmon_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    endif()
    add_dependencies(${name} check_core_is_qt_free)
endfunction()

# qmon_add_gtest(FOLDER NAME SOURCES... [LIBS ...] [LABELS ...]): one GoogleTest
# executable whose tests are registered with CTest as "<folder>.<Suite>.<Case>", so that
# `ctest -R '^<folder>\.'` runs one subsystem.
function(qmon_add_gtest folder name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    set(target test_${folder}_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    if("threads" IN_LIST ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY QMON_THREAD_TEST_TARGETS ${target})
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${folder}."
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${target}_TESTS
        PROPERTIES TIMEOUT 300)
    # The labels are set by a script that runs after discovery: a list value passed through
    # gtest_discover_tests' PROPERTIES is split into separate arguments, so "folder;threads"
    # would reach no test.
    set(labels ${folder} ${ARG_LABELS})
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${labels_script}
        "foreach(test IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()
