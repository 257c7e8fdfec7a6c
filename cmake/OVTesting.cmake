# What every test of the project runs with, for tests/ and demo/tests/ alike:
# the X display through xcb (the scripts start Xvfb when there is none) and a
# runtime dir of the tree's own, which Qt wants private.
find_package(Qt${OV_QT_MAJOR} REQUIRED COMPONENTS Test)

set(OV_TEST_RUNTIME_DIR ${PROJECT_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${OV_TEST_RUNTIME_DIR})
file(CHMOD ${OV_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(OV_TEST_ENV "QT_QPA_PLATFORM=xcb" "XDG_RUNTIME_DIR=${OV_TEST_RUNTIME_DIR}")

# ov_register_test(name [BOTH_SURFACES] [RENDER_THREAD|NATIVE_THREAD|WIDGET_THREAD] [SERIAL]
#                  COMMAND command...)
# Adds the test with that environment. BOTH_SURFACES adds it a second time,
# as name_native, on the native window surface (OV_TEST_SURFACE=native), and
# RENDER_THREAD adds name_thread and name_native_thread, with the frames of
# each kind on the render thread (OV_TEST_RENDER_THREAD=1); NATIVE_THREAD
# adds the native one alone, WIDGET_THREAD the widget one alone.
function(ov_register_test name)
    cmake_parse_arguments(T "BOTH_SURFACES;RENDER_THREAD;NATIVE_THREAD;WIDGET_THREAD;SERIAL" ""
                          "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${OV_TEST_ENV}" TIMEOUT 300)
    set(runs ${name})
    if(T_BOTH_SURFACES)
        add_test(NAME ${name}_native COMMAND ${T_COMMAND})
        set_tests_properties(${name}_native PROPERTIES
            ENVIRONMENT "${OV_TEST_ENV};OV_TEST_SURFACE=native" TIMEOUT 300)
        list(APPEND runs ${name}_native)
    endif()
    if(T_RENDER_THREAD OR T_WIDGET_THREAD)
        add_test(NAME ${name}_thread COMMAND ${T_COMMAND})
        set_tests_properties(${name}_thread PROPERTIES
            ENVIRONMENT "${OV_TEST_ENV};OV_TEST_RENDER_THREAD=1" TIMEOUT 300)
        list(APPEND runs ${name}_thread)
    endif()
    if(T_RENDER_THREAD OR T_NATIVE_THREAD)
        add_test(NAME ${name}_native_thread COMMAND ${T_COMMAND})
        set_tests_properties(${name}_native_thread PROPERTIES
            ENVIRONMENT "${OV_TEST_ENV};OV_TEST_SURFACE=native;OV_TEST_RENDER_THREAD=1"
            TIMEOUT 300)
        list(APPEND runs ${name}_native_thread)
    endif()
    if(T_SERIAL)
        set_tests_properties(${runs} PROPERTIES RUN_SERIAL ON)
    endif()
endfunction()
