# Run by cmake --install (make install, the Debian package) before anything
# is installed: of the folders the installation puts files in, and the
# folders above them, those that are not there yet are the ones it makes.
# They are added to KALVORIN_FOLDERS_RECORD (the build's
# install_folders.txt, kept across installs), so that make uninstall
# (tools/uninstall.sh) can take away those it made, once empty, and no
# other. CMakeLists.txt sets the KALVORIN_* variables before it.
set(made)
if(EXISTS "${KALVORIN_FOLDERS_RECORD}")
  file(STRINGS "${KALVORIN_FOLDERS_RECORD}" made)
endif()
foreach(folder ${KALVORIN_INSTALL_FOLDERS})
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  set(folder "$ENV{DESTDIR}${folder}")
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
  while(NOT EXISTS "${folder}" AND NOT folder STREQUAL "/")
    list(APPEND made "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" lines)
file(WRITE "${KALVORIN_FOLDERS_RECORD}" "${lines}\n")
