# Writes the pkg-config file; runs at install time, where the prefix (and
# DESTDIR) of this install are known, and alone in the tests.
#
# Directories given relative to the prefix are written relative to the
# file's own place (${pcfiledir}), so the file stays right under DESTDIR, in
# an unpacked package and in a moved prefix. Absolute ones are kept.
#
# Takes CMAKE_INSTALL_PREFIX and OV_PC_TEMPLATE, OV_PC_WORK_DIR, OV_PC_NAME,
# OV_PC_VERSION, OV_PC_QT_MAJOR, OV_PC_REQUIRES, OV_PC_CFLAGS, OV_PC_LIBDIR,
# OV_PC_INCLUDEDIR.

if(IS_ABSOLUTE "${OV_PC_LIBDIR}")
    set(pc_dir "${OV_PC_LIBDIR}/pkgconfig")
    set(OV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(OV_PC_LIBDIR_PATH "${OV_PC_LIBDIR}")
else()
    set(pc_dir "${CMAKE_INSTALL_PREFIX}/${OV_PC_LIBDIR}/pkgconfig")
    file(RELATIVE_PATH up "/${OV_PC_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/+$" "" up "${up}")
    set(OV_PC_PREFIX "\${pcfiledir}/${up}")
    set(OV_PC_LIBDIR_PATH "\${prefix}/${OV_PC_LIBDIR}")
endif()
if(IS_ABSOLUTE "${OV_PC_INCLUDEDIR}")
    set(OV_PC_INCLUDEDIR_PATH "${OV_PC_INCLUDEDIR}")
else()
    set(OV_PC_INCLUDEDIR_PATH "\${prefix}/${OV_PC_INCLUDEDIR}")
endif()

# One work file per destination: installs into several places may run at once.
string(MD5 work "$ENV{DESTDIR}${pc_dir}")
set(work "${OV_PC_WORK_DIR}/${work}/${OV_PC_NAME}.pc")
configure_file("${OV_PC_TEMPLATE}" "${work}" @ONLY)
file(INSTALL DESTINATION "${pc_dir}" TYPE FILE FILES "${work}")
