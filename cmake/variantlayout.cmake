# kelvora_variant_layout(RESULT QT_VERSION POINTER_SIZE PUBLIC_API): sets RESULT to the layout
# of QVariant::Private that a decision's evaluation reads in place (src/decision/
# variantaccess_p.h): 515 for Qt 5.15 and 604 for Qt 6.4, both with 8-byte pointers, the only
# layouts that were checked; 0, reading variants through Qt's public interface, for any other
# Qt or pointer size, or when PUBLIC_API is true. Says on configure which it is.
function(kelvora_variant_layout result qt_version pointer_size public_api)
    set(layout 0)
    if(public_api)
        message(STATUS "kelvora: decisions read variants through Qt's public interface (KELVORA_VARIANT_PUBLIC_API)")
    elseif(pointer_size EQUAL 8 AND qt_version VERSION_GREATER_EQUAL 5.15 AND qt_version VERSION_LESS 5.16)
        set(layout 515)
    elseif(pointer_size EQUAL 8 AND qt_version VERSION_GREATER_EQUAL 6.4 AND qt_version VERSION_LESS 6.5)
        set(layout 604)
    else()
        message(STATUS "kelvora: the layout of QVariant was not checked on Qt ${qt_version} with ${pointer_size}-byte pointers: decisions read variants through Qt's public interface")
    endif()
    if(NOT layout EQUAL 0)
        message(STATUS "kelvora: decisions read variants in place (the layout of Qt ${qt_version}, checked)")
    endif()
    set(${result} ${layout} PARENT_SCOPE)
endfunction()
