# What every test of the project runs with, for tests/ and demo/tests/ alike:
# the X display through xcb (the scripts start Xvfb when there is none) and a
# runtime dir of the tree's own, which Qt wants private.
find_package(Qt${OV_QT_MAJOR} REQUIRED COMPONENTS Test)

set(OV_TEST_RUNTIME_DIR ${PROJECT_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${OV_TEST_RUNTIME_DIR})
file(CHMOD ${OV_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(OV_TEST_ENV "QT_QPA_PLATFORM=xcb" "XDG_RUNTIME_DIR=${OV_TEST_RUNTIME_DIR}")
# The sanitizers' settings, so that ctest runs a tree as the scripts do.
# intercept_tls_get_addr=0: the runtime of GCC 12 misreads a thread-local
# block of a library loaded at run time that starts 16 bytes into a page, and
# the leak check at exit crashes on it ("Tracer caught signal 11"); the
# driver's libraries have many such blocks, one per thread.
# tests/sanitizer/tls_block_at_page_offset.cpp shows it without the project.
if(OV_SANITIZE)
    list(APPEND OV_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
# The toolkit and the driver are not built with the detector: what they do is
# left out, and what they report of their own is suppressed. The input suites
# start xdotool, whose child runs nothing before its exec.
if(OV_SANITIZE_THREAD)
    list(APPEND OV_TEST_ENV
         "TSAN_OPTIONS=ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
endif()

# A suite that takes the keyboard focus or the pointer, or changes the
# monitors, runs on a display of its own, so that such suites run side by
# side (scripts/own-display.sh).
set(OV_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/own-display.sh)

# ov_register_test(name [BOTH_SURFACES] [RENDER_THREAD|NATIVE_THREAD|WIDGET_THREAD] [SERIAL]
#                  COMMAND command...)
# Adds the test with that environment. BOTH_SURFACES adds it a second time,
# as name_native, on the native window surface (OV_TEST_SURFACE=native), and
# RENDER_THREAD adds name_thread and name_native_thread, with the frames of
# each kind on the render thread (OV_TEST_RENDER_THREAD=1); NATIVE_THREAD
# adds the native one alone, WIDGET_THREAD the widget one alone. SERIAL runs
# each on a display of its own (OV_OWN_DISPLAY).
function(ov_register_test name)
    cmake_parse_arguments(T "BOTH_SURFACES;RENDER_THREAD;NATIVE_THREAD;WIDGET_THREAD;SERIAL" ""
                          "COMMAND" ${ARGN})
    # What the race detector's tree builds: every suite that runs with the
    # render thread (ov_threaded_suites, made at the end of tests/).
    if(T_RENDER_THREAD OR T_NATIVE_THREAD OR T_WIDGET_THREAD)
        list(GET T_COMMAND 0 first)
        if(TARGET ${first})
            set_property(GLOBAL APPEND PROPERTY OV_THREADED_SUITES ${first})
        endif()
    endif()
    if(T_SERIAL)
        # A target named first is no longer found by its name behind the wrapper.
        list(GET T_COMMAND 0 program)
        if(TARGET ${program})
            list(REMOVE_AT T_COMMAND 0)
            list(INSERT T_COMMAND 0 $<TARGET_FILE:${program}>)
        endif()
        list(INSERT T_COMMAND 0 ${OV_OWN_DISPLAY})
    endif()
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
endfunction()
