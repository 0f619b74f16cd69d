# Modules: libraries beside the core that link it and the Qt modules they need (SQL agent,
# Modbus agent, item model, widgets). The core never links a module.
#
# A module lives in modules/<name>/, its headers are included as <name>/<header>.h, its
# library is the target kelvora_<name> (alias kelvora::<name>, file libkelvora-<name>.so, with
# the build's name suffix), its export macro KELVORA_<NAME>_EXPORT comes from
# kelvora_<name>_export.h, and the installed package finds it as a component:
#   find_package(kelvora COMPONENTS sql)

include(GenerateExportHeader)

# kelvora_module_available(NAME RESULT QT_COMPONENT...): sets RESULT to TRUE when every Qt
# component is found, else says on configure that module NAME is skipped and why.
function(kelvora_module_available name result)
    find_package(${KELVORA_QT} ${KELVORA_QT_MINIMUM} QUIET COMPONENTS ${ARGN})
    set(missing "")
    foreach(component ${ARGN})
        if(NOT TARGET ${KELVORA_QT}::${component})
            list(APPEND missing ${KELVORA_QT}${component})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing_text)
        message(STATUS "kelvora: module ${name} skipped: ${missing_text} not found")
        set(${result} FALSE PARENT_SCOPE)
    else()
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()

# kelvora_add_module(NAME SOURCES src... [QT component...] [MODULES module...]
#                    [DEB_DEPENDS_QT5 text] [DEB_DEPENDS_QT6 text]): the module's shared
# library, linking the core, the Qt components and the other modules publicly. Its public
# headers are the *.h files of its folder that do not end in _p.h. The Debian package of the
# build depends on the runtime packages given for this build's Qt.
function(kelvora_add_module name)
    cmake_parse_arguments(M "" "DEB_DEPENDS_QT5;DEB_DEPENDS_QT6" "SOURCES;QT;MODULES" ${ARGN})
    set(target kelvora_${name})
    string(TOUPPER ${name} upper)
    add_library(${target} SHARED ${M_SOURCES})
    add_library(kelvora::${name} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME kelvora-${name}${KELVORA_NAME_SUFFIX}
        EXPORT_NAME ${name}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${KELVORA_SOVERSION}
        AUTOMOC ON)
    generate_export_header(${target}
        BASE_NAME kelvora_${name}
        EXPORT_MACRO_NAME KELVORA_${upper}_EXPORT
        EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/kelvora_${name}_export.h)
    # In the build tree a module's headers are found through a folder of its own that holds
    # only a link named after the module, so that <name>/<header>.h resolves for the module,
    # for what links it, and for nothing else: a module sees a sibling's headers only by
    # declaring the sibling under MODULES.
    set(include_root ${PROJECT_BINARY_DIR}/module-include/${name})
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${name} SYMBOLIC)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${include_root}>
        $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}>)
    set(qt_targets "")
    foreach(component ${M_QT})
        list(APPEND qt_targets ${KELVORA_QT}::${component})
    endforeach()
    set(module_targets "")
    foreach(module ${M_MODULES})
        list(APPEND module_targets kelvora_${module})
    endforeach()
    target_link_libraries(${target} PUBLIC kelvora ${module_targets} ${qt_targets})
    kelvora_set_library_options(${target})

    file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER headers EXCLUDE REGEX "_p\\.h$")
    set_property(GLOBAL APPEND PROPERTY KELVORA_MODULES ${name})
    set_property(GLOBAL PROPERTY KELVORA_MODULE_${name}_HEADERS
        ${headers} ${CMAKE_CURRENT_BINARY_DIR}/kelvora_${name}_export.h)
    set_property(GLOBAL PROPERTY KELVORA_MODULE_${name}_QT ${M_QT})
    set_property(GLOBAL PROPERTY KELVORA_MODULE_${name}_MODULES ${M_MODULES})
    set_property(GLOBAL APPEND PROPERTY KELVORA_MODULE_DEB_DEPENDS
        ${M_DEB_DEPENDS_QT${KELVORA_QT_MAJOR}})
endfunction()
