# Fails when a source file of a core folder (or its tests) includes a Qt header.
cmake_minimum_required(VERSION 3.25)
set(found "")
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE sources
        ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c
        ${ROOT}/tests/${folder}/*.h ${ROOT}/tests/${folder}/*.hpp ${ROOT}/tests/${folder}/*.cpp
        ${ROOT}/tests/${folder}/*.c)
    foreach(src IN LISTS sources)
        file(STRINGS ${src} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
        if(hits)
            list(APPEND found "${src}: ${hits}")
        endif()
    endforeach()
endforeach()
if(found)
    string(REPLACE ";" "\n  " found "${found}")
    message(FATAL_ERROR "Core code must not include Qt:\n  ${found}")
endif()
