# The payload: the freshly built recorder and the files it reads beside it
# (ffmpeg comes from the system), packed into the zip the installer carries.
# Included from this folder's CMakeLists.txt after the Quorrel target exists.
option(QUORREL_EMBED_PAYLOAD
    "Carry the recorder inside Quorrel (off: Quorrel downloads it from the service)" ON)

add_executable(makepayload tools/makepayload.cpp)
target_link_libraries(makepayload PRIVATE PkgConfig::LIBZIP)

set(QUORREL_PAYLOAD ${CMAKE_CURRENT_BINARY_DIR}/payload.zip)
add_custom_command(OUTPUT ${QUORREL_PAYLOAD}
    COMMAND makepayload ${QUORREL_PAYLOAD} $<TARGET_FILE_DIR:Mirelcap>
        Mirelcap font.otf --stored water.png
    DEPENDS makepayload Mirelcap $<TARGET_FILE:Mirelcap>
    COMMENT "Packing the recorder into the installer's payload")
add_custom_target(quorrel_payload DEPENDS ${QUORREL_PAYLOAD})

# The resource "zipfile" of type "file" (the settings are compiled in with
# the installer's objects). The payload is megabytes: it goes straight into an
# object file instead of a generated source.
if(QUORREL_EMBED_PAYLOAD)
    set(embedded ${CMAKE_CURRENT_BINARY_DIR}/quorrel_payload.qrc)
    file(WRITE ${embedded}.in
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/file\">\n"
        "        <file alias=\"zipfile\">${QUORREL_PAYLOAD}</file>\n    </qresource>\n</RCC>\n")
    configure_file(${embedded}.in ${embedded} COPYONLY)
    qt5_add_big_resources(embedded_objects ${embedded})
    target_sources(Quorrel PRIVATE ${embedded_objects})
endif()
