# Installation: the library with its public headers under include/<name>/<subsystem>/, the
# export header, kelvora-tool, a CMake package (target kelvora::kelvora), a pkg-config file
# and a Debian package. <name> is KELVORA_NAME: kelvora for a Qt 5 build, kelvora-qt6 for a
# Qt 6 build (see the top-level CMakeLists.txt), so that the two install side by side.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELVORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${KELVORA_NAME})
set(KELVORA_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${KELVORA_NAME})

# The installed target's include directory is the headers folder of this build's name, whatever
# the library's own INSTALL_INTERFACE entry says.
get_target_property(kelvora_includes kelvora INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER kelvora_includes EXCLUDE REGEX "^\\$<INSTALL_INTERFACE:")
set_target_properties(kelvora PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${kelvora_includes}")

install(TARGETS kelvora EXPORT ${KELVORA_NAME}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${KELVORA_INCLUDE_DIR})
if(TARGET kelvora-tool)
    install(TARGETS kelvora-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Private headers (*_p.h) and the internal layer (src/internal) are not installed.
install(DIRECTORY src/ DESTINATION ${KELVORA_INCLUDE_DIR}
    FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE PATTERN "internal" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/src/kelvora_export.h DESTINATION ${KELVORA_INCLUDE_DIR})
install(EXPORT ${KELVORA_NAME}Targets NAMESPACE kelvora:: DESTINATION ${KELVORA_CMAKE_DIR})

# Each module: its library, its headers under include/<name>/<module>/ beside the core's, and
# <name>-<module>.cmake, which the package config includes when the component is asked for.
get_property(kelvora_modules GLOBAL PROPERTY KELVORA_MODULES)
foreach(module ${kelvora_modules})
    get_property(module_headers GLOBAL PROPERTY KELVORA_MODULE_${module}_HEADERS)
    get_property(KELVORA_MODULE_QT GLOBAL PROPERTY KELVORA_MODULE_${module}_QT)
    get_property(KELVORA_MODULE_MODULES GLOBAL PROPERTY KELVORA_MODULE_${module}_MODULES)
    set(KELVORA_MODULE ${module})
    install(TARGETS kelvora_${module} EXPORT ${KELVORA_NAME}-${module}Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${KELVORA_INCLUDE_DIR})
    install(FILES ${module_headers} DESTINATION ${KELVORA_INCLUDE_DIR}/${module})
    install(EXPORT ${KELVORA_NAME}-${module}Targets NAMESPACE kelvora::
        DESTINATION ${KELVORA_CMAKE_DIR})
    configure_file(cmake/kelvoraModule.cmake.in
        ${PROJECT_BINARY_DIR}/${KELVORA_NAME}-${module}.cmake @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${KELVORA_NAME}-${module}.cmake
        DESTINATION ${KELVORA_CMAKE_DIR})
endforeach()

# find_package(kelvora) for a Qt 5 build, find_package(kelvora-qt6) for a Qt 6 build; both give
# kelvora::kelvora and find the Qt the library was built with.
configure_package_config_file(cmake/kelvoraConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${KELVORA_NAME}Config.cmake INSTALL_DESTINATION ${KELVORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${KELVORA_NAME}ConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${KELVORA_NAME}Config.cmake
    ${PROJECT_BINARY_DIR}/${KELVORA_NAME}ConfigVersion.cmake DESTINATION ${KELVORA_CMAKE_DIR})

# The pkg-config file names its directories relative to its own place, so that it stays right
# under `cmake --install --prefix`, DESTDIR staging and CPack, whatever the configured prefix.
file(RELATIVE_PATH KELVORA_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KELVORA_PC_PREFIX "${KELVORA_PC_PREFIX}")
configure_file(cmake/kelvora.pc.in ${PROJECT_BINARY_DIR}/${KELVORA_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${KELVORA_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Debian package depends on the runtime packages of the Qt it was built with; the tool
# adds Qt's SVG module.
if(KELVORA_QT_MAJOR STREQUAL "6")
    set(kelvora_deb_depends
        "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6xml6 (>= 6.4)")
    set(kelvora_deb_svg "libqt6svg6 (>= 6.4)")
    set(kelvora_deb_dev qt6-base-dev)
else()
    set(kelvora_deb_depends
        "libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15) | libqt5gui5-gles (>= 5.15), libqt5xml5 (>= 5.15)")
    set(kelvora_deb_svg "libqt5svg5 (>= 5.15)")
    set(kelvora_deb_dev qtbase5-dev)
endif()
if(TARGET kelvora-tool)
    string(APPEND kelvora_deb_depends ", ${kelvora_deb_svg}")
endif()
# The modules' runtime packages, each package named once.
get_property(kelvora_module_depends GLOBAL PROPERTY KELVORA_MODULE_DEB_DEPENDS)
string(REPLACE ", " ";" kelvora_deb_list "${kelvora_deb_depends}")
foreach(depends ${kelvora_module_depends})
    string(REPLACE ", " ";" depends "${depends}")
    list(APPEND kelvora_deb_list ${depends})
endforeach()
list(REMOVE_DUPLICATES kelvora_deb_list)
list(JOIN kelvora_deb_list ", " kelvora_deb_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELVORA_NAME})
set(CPACK_PACKAGE_VENDOR "kelvora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Data model, decisions, trend configuration and utilities for Qt ${KELVORA_QT_MAJOR} operator interfaces")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kelvora developers <kelvora@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${kelvora_deb_depends}")
# The headers and the CMake package need Qt's development files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ${kelvora_deb_dev})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
