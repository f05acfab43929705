# Run by cmake --install before it writes anything: adds to INSTALL_DIRS_LIST
# (install_dirs.txt in the build directory, beside install_manifest.txt) the
# directories of INSTALL_DIRS, and of their parents, that do not exist yet
# and that the install is about to make, under DESTDIR when that is set.
# The list keeps those of its entries that still exist, so that a second
# install, which finds them made, does not forget them. It is sorted the deepest first, so that
# removing the files of install_manifest.txt and then these directories,
# each while it is empty, undoes the install and leaves every directory
# that was there before it.
set(made "")
if(EXISTS "${INSTALL_DIRS_LIST}")
  file(STRINGS "${INSTALL_DIRS_LIST}" before)
  # One that is gone was removed by an undo, or was made for another
  # prefix: this install names it again if it makes it.
  foreach(dir IN LISTS before)
    if(IS_DIRECTORY "${dir}")
      list(APPEND made "${dir}")
    endif()
  endforeach()
endif()
foreach(dir IN LISTS INSTALL_DIRS)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(dir "$ENV{DESTDIR}${dir}")
  while(NOT dir STREQUAL "" AND NOT dir STREQUAL "/" AND NOT EXISTS "${dir}")
    list(APPEND made "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(SORT made)
list(REVERSE made)
list(JOIN made "\n" text)
if(NOT text STREQUAL "")
  string(APPEND text "\n")
endif()
file(WRITE "${INSTALL_DIRS_LIST}" "${text}")
