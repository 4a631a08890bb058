# SPDX-License-Identifier: MIT
# add_window_program(<name> ICON <base> ID <bundle id> SOURCES <files...> LIBRARIES <libs...>)
#
# One windowed program: the executable (no console on Windows, a bundle on macOS) and its
# icon, a resource script on Windows and an .icns in the bundle on macOS, both made by
# packaging/icons/make_icons.sh as <base>.rc and <base>.icns. Linux menus take the icon
# from the icon theme that the package installs.
function(add_window_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ICON;ID" "SOURCES;LIBRARIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON MACOSX_BUNDLE ON)
    set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
    if(WIN32)
        target_sources(${name} PRIVATE ${icons}/${arg_ICON}.rc)
    elseif(APPLE)
        target_sources(${name} PRIVATE ${icons}/${arg_ICON}.icns)
        set_source_files_properties(${icons}/${arg_ICON}.icns PROPERTIES
            MACOSX_PACKAGE_LOCATION Resources)
        set_target_properties(${name} PROPERTIES
            MACOSX_BUNDLE_ICON_FILE ${arg_ICON}.icns
            MACOSX_BUNDLE_GUI_IDENTIFIER ${arg_ID}
            MACOSX_BUNDLE_BUNDLE_NAME ${name}
            MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
            MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
    endif()
endfunction()
