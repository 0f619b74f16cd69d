# Which layout of QVariant the build reads for each Qt: in place only for the Qts whose layout
# was checked, with 8-byte pointers and without KELVORA_VARIANT_PUBLIC_API; Qt's public
# interface for every other. Run with cmake -P; fails on the first case that differs.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/variantlayout.cmake)

# Qt version, pointer size, KELVORA_VARIANT_PUBLIC_API, expected layout.
set(cases
    "5.15.8 8 OFF 515"
    "5.15.0 8 OFF 515"
    "5.15.16 8 OFF 515"
    "5.14.2 8 OFF 0"
    "5.15.8 4 OFF 0"
    "5.15.8 8 ON 0"
    "6.4.2 8 OFF 604"
    "6.4.0 8 OFF 604"
    "6.3.2 8 OFF 0"
    "6.5.0 8 OFF 0"
    "6.8.2 8 OFF 0"
    "6.4.2 4 OFF 0"
    "6.4.2 8 ON 0")
set(count 0)
foreach(c IN LISTS cases)
    string(REPLACE " " ";" fields "${c}")
    list(GET fields 0 version)
    list(GET fields 1 pointer_size)
    list(GET fields 2 public_api)
    list(GET fields 3 expected)
    kelvora_variant_layout(layout ${version} ${pointer_size} ${public_api})
    if(NOT layout STREQUAL expected)
        message(FATAL_ERROR "Qt ${version}, ${pointer_size}-byte pointers, public API ${public_api}: layout ${layout}, expected ${expected}")
    endif()
    math(EXPR count "${count} + 1")
endforeach()
message(STATUS "${count} Qt versions give the expected layout")
