# Configures a copy of the Qt-free part of the project twice: as it is, which
# must succeed, and with a misnamed source in platform/, which must fail and
# name the file. Run as: cmake -DSOURCE=<project> -DWORK=<dir> -P CheckPlatformNames.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/CMakeLists.txt ${SOURCE}/cmake ${SOURCE}/model ${SOURCE}/platform DESTINATION ${WORK}/src)

function(configure_copy)
    file(REMOVE_RECURSE ${WORK}/build)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -DTARVIK_CORE_ONLY=ON
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(status ${status} PARENT_SCOPE)
    set(output ${output} PARENT_SCOPE)
endfunction()

configure_copy()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the project as it is does not configure:\n${output}")
endif()
foreach(misnamed Foo_linux.cpp Foo_qt.cpp Foo_Win.cpp Foo.cc)
    file(WRITE ${WORK}/src/platform/${misnamed} "")
    configure_copy()
    file(REMOVE ${WORK}/src/platform/${misnamed})
    if(status EQUAL 0 OR NOT output MATCHES "platform/${misnamed} matches no naming rule")
        message(FATAL_ERROR "platform/${misnamed} was not refused:\n${output}")
    endif()
endforeach()
message(STATUS "every misnamed platform source was refused")
