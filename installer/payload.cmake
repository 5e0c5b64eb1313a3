# The payload: the freshly built recorder and the files it reads beside it
# (ffmpeg comes from the system), packed into the zip the installer carries.
# Included from this folder's CMakeLists.txt after the Quorrel target exists.
option(QUORREL_EMBED_PAYLOAD
    "Carry the recorder inside Quorrel (off: Quorrel downloads it from the service)" ON)
set(QUORREL_PAYLOAD_SHA256 "" CACHE STRING
    "SHA-256 (hex) of the one archive a build without payload accepts from the service")

add_executable(makepayload tools/makepayload.cpp)
target_link_libraries(makepayload PRIVATE PkgConfig::LIBZIP)

set(QUORREL_PAYLOAD ${CMAKE_CURRENT_BINARY_DIR}/payload.zip)
add_custom_command(OUTPUT ${QUORREL_PAYLOAD}
    COMMAND makepayload ${QUORREL_PAYLOAD} $<TARGET_FILE_DIR:Mirelcap>
        Mirelcap font.otf --stored water.png
    DEPENDS makepayload Mirelcap $<TARGET_FILE:Mirelcap>
    COMMENT "Packing the recorder into the installer's payload")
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
