# The file users download and run, build/installer/Quorrel: a launcher that
# needs only the C library, the installer with the Qt libraries and plugins a
# bare desktop lacks (unpacked once into the user's cache), and the appended
# resources. Included from this folder's CMakeLists.txt after payload.cmake.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_program(PATCHELF patchelf REQUIRED)

add_executable(quorrel_launcher launcher/launcher.c launcher/bundleformat.h)
target_include_directories(quorrel_launcher PRIVATE launcher)
# zstd linked in: the launcher runs before any carried library can be found.
find_library(ZSTD_STATIC libzstd.a REQUIRED)
target_link_libraries(quorrel_launcher PRIVATE ${ZSTD_STATIC})
target_include_directories(quorrel_launcher PRIVATE ${ZSTD_INCLUDE_DIRS})
target_compile_options(quorrel_launcher PRIVATE -Os)
target_link_options(quorrel_launcher PRIVATE -s)

add_executable(makebundle tools/makebundle.cpp launcher/bundleformat.h)
target_include_directories(makebundle PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(makebundle PRIVATE Qt5::Core PkgConfig::ZSTD)

get_target_property(xcb_plugin Qt5::QXcbIntegrationPlugin LOCATION)
get_filename_component(qt_plugins ${xcb_plugin} DIRECTORY)
get_filename_component(qt_plugins ${qt_plugins} DIRECTORY)

set(bundle_folder ${CMAKE_CURRENT_BINARY_DIR}/bundle)
add_custom_command(OUTPUT ${bundle_folder}/Quorrel
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:Quorrel> -DPLUGINS=${qt_plugins}
        -DARCH=${CMAKE_LIBRARY_ARCHITECTURE} -DOUTPUT=${bundle_folder}
        -DPATCHELF=${PATCHELF} -DSTRIP=${CMAKE_STRIP}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/bundlefolder.cmake
    DEPENDS Quorrel $<TARGET_FILE:Quorrel> ${CMAKE_CURRENT_SOURCE_DIR}/bundlefolder.cmake
    COMMENT "Gathering the installer with the libraries and plugins it carries")

set(QUORREL_ONE_FILE ${CMAKE_CURRENT_BINARY_DIR}/Quorrel)
add_custom_command(OUTPUT ${QUORREL_ONE_FILE}
    COMMAND makebundle ${QUORREL_ONE_FILE} $<TARGET_FILE:quorrel_launcher> ${bundle_folder}
        ${QUORREL_RESOURCES}
    DEPENDS makebundle quorrel_launcher ${bundle_folder}/Quorrel quorrel_resources
        ${QUORREL_RESOURCES}
    COMMENT "Making the one-file installer")
add_custom_target(quorrel_one_file ALL DEPENDS ${QUORREL_ONE_FILE})
# The tests and the bench run the file users run.
set(QUORREL_ONE_FILE ${QUORREL_ONE_FILE} PARENT_SCOPE)
