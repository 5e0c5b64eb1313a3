# cmake -P stagepayload.cmake: lays out the product the payload carries in
# STAGE, with the debug information of what we build kept in DEBUG.
# Variables: STAGE DEBUG RECORDER MODULE FFMPEG FONT WATER QT_PLUGINS
# PATCHELF OBJCOPY.
#
# The layout (the install folder is a copy of it):
#   Mirelcap, ffmpeg          programs; run path $ORIGIN/lib
#   qt.conf                   Qt's plugins are in plugins/, not the system's
#   font.otf, water.png       read by ffmpeg from the program's folder
#   lib/                      every library the programs and plugins need that
#                             a desktop does not have (run path $ORIGIN): Qt,
#                             the carried ffmpeg's libav* (the sonames of
#                             Debian 12's, so the recorder uses them too),
#                             libx264, libyuv, ...; and mirelcap-pipewire.so,
#                             the module the recorder loads on a Wayland share
#   plugins/platforms/libqxcb.so   the X11 platform plugin
# Not carried, the desktop's own: glibc, libstdc++ and libgcc_s (a desktop
# has them, as new as the Debian 12 they were built on), libGL/EGL, the X11
# and xcb core libraries, fontconfig and FreeType with theirs, D-Bus,
# libpulse, libpipewire, systemd's libraries and the libraries of Debian's
# minimal base; also the input-method plugins (found in the desktop's Qt
# plugin folder after ours).
cmake_minimum_required(VERSION 3.21)

set(desktop_libraries
    ld-linux-x86-64 libc libm libdl librt libpthread libresolv libutil libanl libmvec libnsl
    libstdc\\+\\+ libgcc_s
    libGL libEGL libGLX libGLdispatch libOpenGL libgbm libdrm
    libX11 libX11-xcb libxcb libXau libXdmcp
    libfontconfig libfreetype libexpat libpng16 libbrotlidec libbrotlicommon libz libbz2
    libdbus-1 libpulse libpulse-simple libpulsecommon-[0-9.]+ libpipewire-0.3 libsystemd libudev
    libcap libgcrypt libgpg-error liblzma libzstd liblz4 libselinux libmount libblkid
    libpcre2-8 libuuid libcrypt libacl libattr libtinfo libbsd libmd libaudit libcap-ng)
list(JOIN desktop_libraries "|" alternatives)
set(desktop_regex "(^|/)(${alternatives})\\.so(\\.[0-9]+)*$")

file(REMOVE_RECURSE ${STAGE} ${DEBUG})
file(MAKE_DIRECTORY ${STAGE}/lib ${STAGE}/plugins/platforms ${DEBUG})

function(copy_as from to)
    file(REAL_PATH ${from} real)
    file(COPY_FILE ${real} ${to})
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
    if(failed)
        list(JOIN ARGN " " line)
        message(FATAL_ERROR "${line}: ${failed}")
    endif()
endfunction()

# What we build, with its debug information split off.
copy_as(${RECORDER} ${STAGE}/Mirelcap)
copy_as(${FFMPEG}/bin/ffmpeg ${STAGE}/ffmpeg)
copy_as(${MODULE} ${STAGE}/lib/mirelcap-pipewire.so)
set(built ${STAGE}/Mirelcap ${STAGE}/ffmpeg ${STAGE}/lib/mirelcap-pipewire.so)
file(GLOB ffmpeg_libraries ${FFMPEG}/lib/lib*.so.*)
foreach(library IN LISTS ffmpeg_libraries)
    # Under its soname (libavformat.so.59), the name the programs ask for.
    if(library MATCHES "/(lib[^/]+\\.so\\.[0-9]+)$")
        copy_as(${library} ${STAGE}/lib/${CMAKE_MATCH_1})
        list(APPEND built ${STAGE}/lib/${CMAKE_MATCH_1})
    endif()
endforeach()
copy_as(${QT_PLUGINS}/platforms/libqxcb.so ${STAGE}/plugins/platforms/libqxcb.so)
copy_as(${FONT} ${STAGE}/font.otf)
copy_as(${WATER} ${STAGE}/water.png)
file(WRITE ${STAGE}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\n")

run(${PATCHELF} --set-rpath $ORIGIN/lib ${STAGE}/Mirelcap ${STAGE}/ffmpeg)
run(${PATCHELF} --set-rpath $ORIGIN/../../lib ${STAGE}/plugins/platforms/libqxcb.so)
file(GLOB staged_libraries ${STAGE}/lib/*.so*)
run(${PATCHELF} --set-rpath $ORIGIN ${staged_libraries})

# The programs' libraries as the dynamic loader would find them from the
# staged copies: the carried libav* before the system's.
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${STAGE}/Mirelcap ${STAGE}/ffmpeg
    LIBRARIES ${staged_libraries}
    MODULES ${STAGE}/plugins/platforms/libqxcb.so
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    PRE_EXCLUDE_REGEXES ${desktop_regex}
    POST_EXCLUDE_REGEXES ${desktop_regex})
if(unresolved)
    message(FATAL_ERROR "Libraries not found for the payload: ${unresolved}")
endif()
foreach(library IN LISTS resolved)
    get_filename_component(name ${library} NAME)
    if(NOT EXISTS ${STAGE}/lib/${name})
        copy_as(${library} ${STAGE}/lib/${name})
        run(${PATCHELF} --set-rpath $ORIGIN ${STAGE}/lib/${name})
    endif()
endforeach()

# Stripped, each with a link to its debug information kept here, so a crash
# report from an installed copy can still be read.
foreach(file IN LISTS built)
    get_filename_component(name ${file} NAME)
    run(${OBJCOPY} --only-keep-debug ${file} ${DEBUG}/${name}.debug)
    run(${OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=${DEBUG}/${name}.debug
        ${file})
endforeach()
