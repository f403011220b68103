# Removes every file an install listed in its manifest, then every folder the install made
# (as recorded when it ran) that is empty now, the deepest first. A folder that was there
# before, or that holds anything else, stays. Both lists are without DESTDIR: the same
# DESTDIR as for the install uninstalls from there.
#   cmake -DMANIFEST=install_manifest.txt -DFOLDERS=install_folders.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} does not exist")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(installed IN LISTS files)
    set(installed "$ENV{DESTDIR}${installed}")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
        message(STATUS "Removing ${installed}")
        file(REMOVE "${installed}")
    endif()
endforeach()
if(EXISTS "${FOLDERS}")
    file(STRINGS "${FOLDERS}" folders)
    list(POP_FRONT folders destination) # DESTDIR=... of the install
    # A folder sorts after its parent, so descending order takes the deepest first.
    list(SORT folders ORDER DESCENDING)
    foreach(folder IN LISTS folders)
        set(folder "$ENV{DESTDIR}${folder}")
        file(GLOB inside LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
        if(IS_DIRECTORY "${folder}" AND NOT inside)
            message(STATUS "Removing ${folder}/")
            file(REMOVE_RECURSE "${folder}")
        endif()
    endforeach()
    file(REMOVE "${FOLDERS}")
endif()
file(REMOVE "${MANIFEST}")
