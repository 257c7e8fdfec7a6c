# The dependencies of the library; shared with the package config through
# OV_QT_COMPONENTS so that both ask for the same.
if(OV_QT_MAJOR EQUAL 6)
    set(OV_QT_COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets)
else()
    set(OV_QT_COMPONENTS Core Gui Widgets)
endif()
find_package(Qt${OV_QT_MAJOR} 5.15 REQUIRED COMPONENTS ${OV_QT_COMPONENTS})
find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
find_package(Boost REQUIRED)
