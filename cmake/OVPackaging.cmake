# Debian packages: `cpack -G DEB` in a built tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr (so that the library goes to the multiarch
# directory). Each Qt build makes a runtime and a development package with
# names of its own; the headers, the same for both builds, come in one
# architecture-independent package that both development packages depend on,
# so that the two can be installed side by side.
string(TOLOWER ${OV_PACKAGE_NAME} ov_deb_base)
# Debian puts a hyphen between a name that ends in a digit and the SONAME version.
if(ov_deb_base MATCHES "[0-9]$")
    set(ov_deb_runtime lib${ov_deb_base}-${PROJECT_VERSION_MAJOR})
else()
    set(ov_deb_runtime lib${ov_deb_base}${PROJECT_VERSION_MAJOR})
endif()
set(ov_deb_dev lib${ov_deb_base}-dev)
set(ov_deb_headers liborvaneenginewidget-headers)
if(OV_QT_MAJOR EQUAL 6)
    set(ov_deb_qt_dev qt6-base-dev)
else()
    set(ov_deb_qt_dev qtbase5-dev)
endif()

set(OV_DEB_MAINTAINER "OrvaneEngineWidget developers" CACHE STRING
    "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OV_DEB_MAINTAINER})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev headers)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian ships stripped binaries.
set(CPACK_STRIP_FILES ON)
# A shlibs file, so that packages built against ours get a dependency on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ov_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# Qt, GLEW and GL as dpkg-shlibdeps finds them in the library.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "Qt ${OV_QT_MAJOR} widget hosting an OpenGL 4 surface for render listeners
The shared library of OrvaneEngineWidget, built with Qt ${OV_QT_MAJOR}: ov::OVWidget,
a Qt widget holding an OpenGL 4 surface that drives an engine's render
listeners.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${ov_deb_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${ov_deb_runtime} (= ${PROJECT_VERSION}), ${ov_deb_headers} (= ${PROJECT_VERSION}), ${ov_deb_qt_dev}, libglew-dev, libgl-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "OrvaneEngineWidget for Qt ${OV_QT_MAJOR}: development files
The link name, the CMake package ${OV_PACKAGE_NAME} and the
pkg-config file ${OV_PACKAGE_NAME}.pc of the Qt ${OV_QT_MAJOR} build.
Installs beside the development package of the other Qt build; both use
the headers package.")

set(CPACK_DEBIAN_HEADERS_PACKAGE_NAME ${ov_deb_headers})
set(CPACK_DEBIAN_HEADERS_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_HEADERS_PACKAGE_ARCHITECTURE all)
# Both trees make this package: nothing in it may depend on the Qt build.
# OVWidget.h includes Qt's widget headers, which either Qt's development
# package gives.
set(CPACK_DEBIAN_HEADERS_PACKAGE_DEPENDS "qt6-base-dev | qtbase5-dev")
set(CPACK_DEBIAN_HEADERS_DESCRIPTION
    "OrvaneEngineWidget: headers
The public headers of OrvaneEngineWidget, the same for its Qt 5 and Qt 6
builds. Install liborvaneenginewidget-dev (Qt 6) or
liborvaneenginewidget-qt5-dev (Qt 5) to build against them.")

set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
