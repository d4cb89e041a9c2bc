# Fails when a source file includes a header of a folder its folder may not depend on.
# Dependencies point one way: app -> windows -> ui -> (engine, cooling, tuning, sysinfo) ->
# components, platform; board and wmi stand on platform (and the components' C headers); host
# on those and on board/sysinfo, whose system-information tree and calls it shares; the fan
# helper stands on host's hwmon pieces. screens (tables of what the windows show) stands on
# nothing; the windows, the program and the skin tools read it.
# Run with -DROOT=<source dir>.
cmake_minimum_required(VERSION 3.25)
set(allowed_platform platform)
set(allowed_components components platform)
set(allowed_sysinfo sysinfo components platform)
set(allowed_engine engine sysinfo components platform)
set(allowed_cooling cooling engine components platform)
set(allowed_tuning tuning cooling engine sysinfo components platform)
set(allowed_board board components platform)
set(allowed_host host board components platform helper/client)
set(allowed_helper helper host platform)
set(allowed_wmi wmi platform)
set(allowed_ui ui platform)
set(allowed_windows windows screens ui engine cooling tuning sysinfo components platform)
set(allowed_app app windows screens ui engine cooling tuning sysinfo components platform)
set(allowed_screens screens)
set(allowed_skin skin screens ui platform)
set(allowed_po po platform)
set(checked platform components sysinfo engine cooling tuning board host helper wmi screens ui windows app skin po)
set(project_folders ${checked} tests fuzz bench)

set(found "")
foreach(folder IN LISTS checked)
    file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
    foreach(src IN LISTS sources)
        file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "\"([A-Za-z0-9_]+)/" _ "${line}")
            set(target ${CMAKE_MATCH_1})
            # A sub-folder may be allowed on its own (folder/sub).
            string(REGEX MATCH "\"[A-Za-z0-9_]+/([A-Za-z0-9_]+)/" _ "${line}")
            set(sub_target "${target}/${CMAKE_MATCH_1}")
            if(NOT CMAKE_MATCH_1)
                set(sub_target "")
            endif()
            if(target IN_LIST project_folders AND NOT target IN_LIST allowed_${folder}
               AND NOT sub_target IN_LIST allowed_${folder})
                file(RELATIVE_PATH rel ${ROOT} ${src})
                list(APPEND found "${rel}: ${line} (${folder} may not include ${target})")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    string(REPLACE ";" "\n  " found "${found}")
    message(FATAL_ERROR "Includes against the layering:\n  ${found}")
endif()
