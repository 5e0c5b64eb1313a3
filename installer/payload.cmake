# The payload: the freshly built recorder with everything it needs that a
# bare desktop lacks (its Qt, an ffmpeg of its own, libyuv, the font and the
# watermark picture), packed into the zip the installer carries. Its layout
# is described in stagepayload.cmake. Included from this folder's
# CMakeLists.txt after the Quorrel target exists.
option(QUORREL_EMBED_PAYLOAD
    "Carry the recorder inside Quorrel (off: Quorrel downloads it from the service)" ON)
set(QUORREL_PAYLOAD_SHA256 "" CACHE STRING
    "SHA-256 (hex) of the one archive a build without payload accepts from the service")

add_executable(makepayload tools/makepayload.cpp)
target_link_libraries(makepayload PRIVATE PkgConfig::LIBZIP)

# ffmpeg from Debian's source package, built once per machine and version
# outside the build folder (scripts/build-ffmpeg.sh says where).
set(carried_ffmpeg ${CMAKE_CURRENT_BINARY_DIR}/ffmpeg-carried)
# The kept build is outside the build folder: when it is gone (the Debian 13
# suite's goes with the system it was kept in once a changed package list
# makes a new one), its stamp must not say it is there.
if(EXISTS ${carried_ffmpeg}.stamp AND NOT EXISTS ${carried_ffmpeg}/bin/ffmpeg)
    file(REMOVE ${carried_ffmpeg}.stamp)
endif()
add_custom_command(OUTPUT ${carried_ffmpeg}.stamp
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-ffmpeg.sh ${carried_ffmpeg}
    COMMAND ${CMAKE_COMMAND} -E touch ${carried_ffmpeg}.stamp
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/build-ffmpeg.sh
    COMMENT "Building (or taking the kept build of) the ffmpeg the payload carries"
    USES_TERMINAL)

find_program(PATCHELF patchelf REQUIRED)
find_program(OBJCOPY objcopy REQUIRED)
get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${qmake} -query QT_INSTALL_PLUGINS
    OUTPUT_VARIABLE qt_plugins OUTPUT_STRIP_TRAILING_WHITESPACE)

set(QUORREL_PAYLOAD_STAGE ${CMAKE_CURRENT_BINARY_DIR}/payload)
set(QUORREL_PAYLOAD ${CMAKE_CURRENT_BINARY_DIR}/payload.zip)
add_custom_command(OUTPUT ${QUORREL_PAYLOAD}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${QUORREL_PAYLOAD_STAGE}
        -DDEBUG=${CMAKE_CURRENT_BINARY_DIR}/payload-debug
        -DRECORDER=$<TARGET_FILE:Mirelcap> -DMODULE=$<TARGET_FILE:mirelcap_pipewire>
        -DFFMPEG=${carried_ffmpeg} -DFONT=$<TARGET_FILE_DIR:Mirelcap>/font.otf
        -DWATER=$<TARGET_FILE_DIR:Mirelcap>/water.png -DQT_PLUGINS=${qt_plugins}
        -DPATCHELF=${PATCHELF} -DOBJCOPY=${OBJCOPY}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/stagepayload.cmake
    COMMAND makepayload ${QUORREL_PAYLOAD} ${QUORREL_PAYLOAD_STAGE}
        Mirelcap ffmpeg qt.conf font.otf lib plugins --stored water.png
    DEPENDS makepayload Mirelcap mirelcap_pipewire $<TARGET_FILE:Mirelcap>
        $<TARGET_FILE:mirelcap_pipewire> ${carried_ffmpeg}.stamp
        ${CMAKE_CURRENT_SOURCE_DIR}/stagepayload.cmake
    COMMENT "Packing the recorder and what it needs into the installer's payload")
add_custom_target(quorrel_payload DEPENDS ${QUORREL_PAYLOAD})

# The resource "zipfile" of type "file", or for a build without payload the
# resource "zipdigest": the digest of the archive it may download (a download
# over plain HTTP is run once installed, so it has to be the expected one).
# The settings are compiled in with the installer's objects. These are
# appended to the one-file installer as Qt resources in binary form, so the
# payload is never unpacked with the installer's own files.
if(QUORREL_EMBED_PAYLOAD)
    set(embedded_entry "<file alias=\"zipfile\">${QUORREL_PAYLOAD}</file>")
else()
    if(NOT QUORREL_PAYLOAD_SHA256)
        message(WARNING "QUORREL_PAYLOAD_SHA256 is empty: this Quorrel installs nothing")
    endif()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zipdigest.in "${QUORREL_PAYLOAD_SHA256}\n")
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/zipdigest.in
        ${CMAKE_CURRENT_BINARY_DIR}/zipdigest COPYONLY)
    set(embedded_entry "<file alias=\"zipdigest\">${CMAKE_CURRENT_BINARY_DIR}/zipdigest</file>")
endif()
set(embedded ${CMAKE_CURRENT_BINARY_DIR}/quorrel_payload.qrc)
file(WRITE ${embedded}.in
    "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/file\">\n"
    "        ${embedded_entry}\n    </qresource>\n</RCC>\n")
configure_file(${embedded}.in ${embedded} COPYONLY)
set(QUORREL_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/payload.rcc)
qt5_add_binary_resources(quorrel_resources ${embedded} DESTINATION ${QUORREL_RESOURCES})
if(QUORREL_EMBED_PAYLOAD)
    add_dependencies(quorrel_resources quorrel_payload)
endif()
