# Run by cmake --install (make install, the Debian package): writes the
# manual page into MANDIR/man1 with tools/man/manpage.sh, naming the
# documents and the shared files where this installation puts them (the
# prefix of this install, without DESTDIR), and lists it in
# install_manifest.txt for make uninstall. CMakeLists.txt sets the
# KALVORIN_* variables before it.
foreach(dir DOCDIR DATADIR MANDIR)
  if(IS_ABSOLUTE "${KALVORIN_${dir}}")
    set(${dir} "${KALVORIN_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${KALVORIN_${dir}}")
  endif()
endforeach()
set(page "$ENV{DESTDIR}${MANDIR}/man1/kalvorin.1")
message(STATUS "Installing: ${page}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${MANDIR}/man1")
execute_process(COMMAND bash "${KALVORIN_MANPAGE_SCRIPT}" "${page}" "${KALVORIN_EXECUTABLE}" "${DOCDIR}"
                        "${DATADIR}/kalvorin" ${KALVORIN_SHARE_NAMES}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/man/manpage.sh could not write ${page}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}")
