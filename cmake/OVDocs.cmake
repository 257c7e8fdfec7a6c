# The API reference: `cmake --build <tree> --target docs` runs Doxygen over the
# public headers and the pages of docs/ into <tree>/docs/html. Every warning
# fails it, an undocumented public name included; the docs test runs it with
# the suites.
# Doxygen alone: the reference draws no diagrams, so dot is not looked for.
find_package(Doxygen COMPONENTS doxygen)
if(NOT DOXYGEN_FOUND)
    message(STATUS "doxygen not found: no docs target")
    return()
endif()

set(DOXYGEN_PROJECT_NAME ${PROJECT_NAME})
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
# The headers by their include paths, the pages as md_docs_<name>.
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/src)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_IF_INCOMPLETE_DOC YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_HAVE_DOT NO)
# One comment documents a group of members (the key codes).
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)
set(DOXYGEN_GENERATE_LATEX NO)
# What the compiler sees of the toolkit's macros, not their expansion.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "OV_EXPORT=" "Q_OBJECT=" "Q_SIGNALS=signals")

# Every page of docs/; the main page (docs/api.dox) lists them in order.
file(GLOB OV_DOC_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
doxygen_add_docs(docs ${PROJECT_SOURCE_DIR}/docs/api.dox ${OV_DOC_PAGES} ${OV_PUBLIC_HEADER_PATHS}
                 COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html")

# Doxygen as the target runs it, without a build in the tree under test.
# Once per source: the headers are the same for both Qt builds.
if(OV_BUILD_TESTS AND OV_QT_MAJOR EQUAL 6 AND NOT OV_SANITIZE)
    add_test(NAME docs COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile.docs
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
