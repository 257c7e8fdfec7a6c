# Wayland: the pointer lock for mouse-look, and the test pass on a Wayland
# compositor. The lock needs the toolkit's private QPA headers (for the
# display and the window's surface), the Wayland client library and the
# protocol files; without them setMousePointer follows the unmoved pointer.

# Without the lock the same file gives a lock that is never there.
target_sources(OrvaneEngineWidgetObjects PRIVATE
    ${PROJECT_SOURCE_DIR}/src/ov/widget/input/WaylandPointerLock.cpp
    ${PROJECT_SOURCE_DIR}/src/ov/widget/input/WaylandPointerLock.h)

set(OV_WAYLAND_POINTER_LOCK OFF)
if(OV_QT_MAJOR EQUAL 6)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(OV_WAYLAND_CLIENT QUIET wayland-client)
        pkg_get_variable(OV_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
        pkg_get_variable(OV_WAYLAND_SCANNER wayland-scanner wayland_scanner)
    endif()
    find_path(OV_QPA_NATIVE_INTERFACE qpa/qplatformnativeinterface.h
              PATHS ${Qt6Gui_PRIVATE_INCLUDE_DIRS} NO_DEFAULT_PATH)
    if(OV_WAYLAND_CLIENT_FOUND AND OV_WAYLAND_PROTOCOLS AND OV_WAYLAND_SCANNER
       AND OV_QPA_NATIVE_INTERFACE)
        set(OV_WAYLAND_POINTER_LOCK ON)
    endif()
endif()

if(OV_WAYLAND_POINTER_LOCK)
    message(STATUS "Wayland pointer lock: on")
    # The client code of both protocols, made once when configuring: the
    # protocol files are fixed for a system.
    set(generated ${PROJECT_BINARY_DIR}/wayland)
    file(MAKE_DIRECTORY ${generated})
    foreach(protocol pointer-constraints relative-pointer)
        set(xml ${OV_WAYLAND_PROTOCOLS}/unstable/${protocol}/${protocol}-unstable-v1.xml)
        set(base ${generated}/${protocol}-unstable-v1)
        foreach(kind client-header private-code)
            set(out ${base}-client-protocol.h)
            if(kind STREQUAL private-code)
                set(out ${base}-protocol.c)
            endif()
            execute_process(COMMAND ${OV_WAYLAND_SCANNER} ${kind} ${xml} ${out}
                            RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR "wayland-scanner ${kind} ${xml} failed")
            endif()
        endforeach()
    endforeach()
    # WaylandPointerLock.cpp compiles the generated code into itself.
    target_compile_definitions(OrvaneEngineWidgetObjects PRIVATE OV_WAYLAND_POINTER_LOCK)
    target_include_directories(OrvaneEngineWidgetObjects PRIVATE
        ${generated} ${OV_WAYLAND_CLIENT_INCLUDE_DIRS} ${Qt6Gui_PRIVATE_INCLUDE_DIRS})
    target_link_libraries(OrvaneEngineWidgetObjects PUBLIC ${OV_WAYLAND_CLIENT_LINK_LIBRARIES})
    target_link_libraries(OrvaneEngineWidget PRIVATE ${OV_WAYLAND_CLIENT_LINK_LIBRARIES})
else()
    message(STATUS "Wayland pointer lock: off (needs Qt 6 with its private headers, "
                   "wayland-client, wayland-protocols and wayland-scanner)")
endif()

# Last of the test directories: it sees every test, and switches them to a
# Wayland compositor when ctest runs with OV_TEST_PLATFORM=wayland.
if(OV_BUILD_TESTS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/wayland ${PROJECT_BINARY_DIR}/tests/wayland)
endif()
