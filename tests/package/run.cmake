# Installs the built library into a fresh prefix, then builds and runs a host
# project against it: with find_package, with pkg-config, and with
# add_subdirectory of the source tree.
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR QT_MAJOR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file lib/libOrvaneEngineWidget.so include/ov/widget/OVWidget.h
        include/ov/render/OVRenderArea.h include/ov/render/OVRenderListener.h
        include/ov/render/MouseButton.h include/ov/render/KeyCodes.h
        include/ov/engine/Exception.h lib/cmake/OrvaneEngineWidget/OrvaneEngineWidgetConfig.cmake
        lib/pkgconfig/OrvaneEngineWidget.pc)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(GLOB_RECURSE private_headers ${prefix}/include/*Private*.h ${prefix}/include/*RenderCycle*.h)
if(private_headers)
    message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

set(env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen)

# find_package from the install prefix
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/found
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/found)
run(${env} ${WORK_DIR}/found/consumer)
message(STATUS "find_package: ${last_output}")

# pkg-config
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
    pkg-config --cflags --libs OrvaneEngineWidget)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ -std=c++17 -fPIC ${SOURCE_DIR}/tests/package/consumer/consumer.cpp ${flags}
    -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/pkgconfig-consumer)
run(${env} ${WORK_DIR}/pkgconfig-consumer)
message(STATUS "pkg-config: ${last_output}")

# add_subdirectory of the source tree
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/sub
    -DOV_SOURCE_DIR=${SOURCE_DIR} -DOV_QT_MAJOR=${QT_MAJOR})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/sub --parallel 8)
run(${env} ${WORK_DIR}/sub/consumer)
message(STATUS "add_subdirectory: ${last_output}")
