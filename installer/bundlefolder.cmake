# Script (cmake -P): gathers the installer's program with every library and
# Qt plugin it needs that a bare desktop lacks into one folder, each finding
# the others through $ORIGIN run paths. Variables: PROGRAM (the built
# installer), PLUGINS (Qt's plugin folder), ARCH (the multiarch triplet),
# OUTPUT (the folder, made anew), PATCHELF, STRIP.

# What every desktop has, and what those libraries need in turn, stays the
# desktop's: a copy of these would not match its X server, GPU driver, fonts
# or session bus. The C++ runtime is among them: the desktop's GPU driver
# needs the desktop's own, and an older copy loaded first would break it.
set(desktop_libraries
    ld-linux-x86-64.so.2 libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1
    libresolv.so.2 libstdc++.so.6 libgcc_s.so.1 libz.so.1
    libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libXext.so.6 libXrender.so.1
    libGL.so.1 libEGL.so.1 libOpenGL.so.0 libfontconfig.so.1 libfreetype.so.6 libdbus-1.so.3)
# The plugins the installer loads: the X11 window, and the two without a
# display for the unattended install. Input methods stay the desktop's.
set(plugins platforms/libqxcb.so platforms/libqoffscreen.so platforms/libqminimal.so)

set(desktop_paths)
foreach(library IN LISTS desktop_libraries)
    foreach(folder /lib/${ARCH} /usr/lib/${ARCH} /lib64)
        if(EXISTS ${folder}/${library})
            list(APPEND desktop_paths ${folder}/${library})
            break()
        endif()
    endforeach()
endforeach()
file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${desktop_paths}
    RESOLVED_DEPENDENCIES_VAR desktop_closure)
set(desktop_names ${desktop_libraries})
foreach(path IN LISTS desktop_closure)
    get_filename_component(name ${path} NAME)
    list(APPEND desktop_names ${name})
endforeach()

set(plugin_paths)
foreach(plugin IN LISTS plugins)
    list(APPEND plugin_paths ${PLUGINS}/${plugin})
endforeach()
string(REGEX REPLACE "([.+])" "\\\\\\1" excluded "${desktop_names}")
list(TRANSFORM excluded PREPEND "^")
list(TRANSFORM excluded APPEND "$")
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PROGRAM} MODULES ${plugin_paths}
    PRE_EXCLUDE_REGEXES ${excluded}
    RESOLVED_DEPENDENCIES_VAR carried
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
    message(FATAL_ERROR "Libraries of the installer not found: ${unresolved}")
endif()

file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/lib)

function(place source destination runpath)
    # Under the name the loader asks for, the link's target's bytes.
    file(REAL_PATH ${source} real)
    file(COPY_FILE ${real} ${destination})
    execute_process(COMMAND ${STRIP} --strip-unneeded ${destination} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${PATCHELF} --set-rpath ${runpath} ${destination}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

place(${PROGRAM} ${OUTPUT}/Quorrel "\$ORIGIN/lib")
foreach(library IN LISTS carried)
    get_filename_component(name ${library} NAME)
    place(${library} ${OUTPUT}/lib/${name} "\$ORIGIN")
endforeach()
foreach(plugin IN LISTS plugins)
    get_filename_component(type ${plugin} DIRECTORY)
    file(MAKE_DIRECTORY ${OUTPUT}/plugins/${type})
    place(${PLUGINS}/${plugin} ${OUTPUT}/plugins/${plugin} "\$ORIGIN/../../lib")
endforeach()

file(WRITE ${OUTPUT}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\n")
# The desktop's input-method plugins (only those: another plugin of the
# desktop's Qt would bring a second Qt into the process).
file(MAKE_DIRECTORY ${OUTPUT}/desktop-plugins)
file(CREATE_LINK /usr/lib/${ARCH}/qt5/plugins/platforminputcontexts
    ${OUTPUT}/desktop-plugins/platforminputcontexts SYMBOLIC)
