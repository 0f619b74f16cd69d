# Installation: the library with its public headers under include/kelvora/<subsystem>/, the
# export header, kelvora-tool, a CMake package (kelvora::kelvora), a pkg-config file and a
# Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELVORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvora)

install(TARGETS kelvora EXPORT kelvoraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kelvora-tool)
    install(TARGETS kelvora-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Private headers (*_p.h) and the internal layer (src/internal) are not installed.
install(DIRECTORY src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvora
    FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE PATTERN "internal" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/src/kelvora_export.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvora)
install(EXPORT kelvoraTargets NAMESPACE kelvora:: DESTINATION ${KELVORA_CMAKE_DIR})

configure_package_config_file(cmake/kelvoraConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kelvoraConfig.cmake INSTALL_DESTINATION ${KELVORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kelvoraConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kelvoraConfig.cmake
    ${PROJECT_BINARY_DIR}/kelvoraConfigVersion.cmake DESTINATION ${KELVORA_CMAKE_DIR})

# The pkg-config file names its directories relative to its own place, so that it stays right
# under `cmake --install --prefix`, DESTDIR staging and CPack, whatever the configured prefix.
file(RELATIVE_PATH KELVORA_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KELVORA_PC_PREFIX "${KELVORA_PC_PREFIX}")
configure_file(cmake/kelvora.pc.in ${PROJECT_BINARY_DIR}/kelvora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR "kelvora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Data model, decisions, trend configuration and utilities for Qt 5 operator interfaces")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kelvora developers <kelvora@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15) | libqt5gui5-gles (>= 5.15), libqt5xml5 (>= 5.15)")
# The headers and the CMake package need Qt's development files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qtbase5-dev")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
