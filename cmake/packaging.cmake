# The packages, made by CPack from the install rules (scripts/package runs it):
#   Linux    dialwise_<version>_<arch>.deb: the install tree under /usr, stripped, with
#            the changelog and the copyright file in /usr/share/doc/dialwise and its
#            Depends computed by dpkg-shlibdeps (cpack -G DEB)
#   Windows  dialwise-<version>-win64.zip and dialwise-<version>-setup.exe (NSIS, our
#            own script packaging/windows/NSIS.template.in): dialwise.exe, unit.ttf,
#            README.txt and LICENSE.txt with CR LF line ends (cpack)
# Every file comes from an install rule of a target or of a file generated here.

set(DIALWISE_DEVELOPERS "The ${DIALWISE_PRODUCT} developers")
set(DIALWISE_MAINTAINER "${DIALWISE_DEVELOPERS} <dialwise@${DIALWISE_WEB_DOMAIN}>")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

set(CPACK_PACKAGE_NAME dialwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${DIALWISE_DEVELOPERS}")
set(CPACK_PACKAGE_CONTACT "${DIALWISE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop monitor for bench digital multimeters")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${DIALWISE_PRODUCT}")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
# Installed directories are world-readable whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Licence texts: ours (LICENSE) and FreeType's, which the Windows build links.
set(mit_file ${PROJECT_SOURCE_DIR}/LICENSE)
set(ftl_file ${packaging_dir}/licences/FTL.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${mit_file} ${ftl_file})
file(READ ${mit_file} mit_text)
file(READ ${ftl_file} ftl_text)

if(WIN32)
  # README.txt and LICENSE.txt for Notepad: CR LF line ends.
  configure_file(${packaging_dir}/windows/README.txt.in ${packaging_out}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  set(licences "${DIALWISE_PRODUCT}\n\n${mit_text}\n\n")
  string(APPEND licences "${DIALWISE_PRODUCT}'s dialwise.exe contains FreeType:\n\n${ftl_text}")
  string(REPLACE "\n" "\r\n" licences "${licences}")
  file(WRITE ${packaging_out}/LICENSE.txt "${licences}")
  install(FILES ${packaging_out}/README.txt ${packaging_out}/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP NSIS)
  # Each generator names its own file (packaging/cpack_options.cmake).
  configure_file(${packaging_dir}/cpack_options.cmake.in ${packaging_out}/cpack_options.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${packaging_out}/cpack_options.cmake)
  # The installer script is our own; CPack fills in the staged files.
  list(PREPEND CMAKE_MODULE_PATH ${packaging_dir}/windows)
  set(CPACK_DIALWISE_PRODUCT "${DIALWISE_PRODUCT}")
  set(CPACK_DIALWISE_ICON "${DIALWISE_ICO}")
  include(CPack)
  return()
endif()

# ---- Debian ----------------------------------------------------------------------
# In /usr/share/doc/dialwise: the copyright file in Debian's machine-readable form with
# both licence texts, and the changelog compressed as Debian's policy asks (no name
# and no time in the gzip header, so two builds give the same bytes).
# A licence text as a paragraph's continuation lines: each line one space in, an
# empty line a lone full stop.
function(dialwise_dep5_text out text)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  while(text MATCHES "\n \n")
    string(REPLACE "\n \n" "\n .\n" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# Our licence's paragraph carries the permission, not the copyright line above it.
string(FIND "${mit_text}" "Permission is hereby granted" permission_at)
string(SUBSTRING "${mit_text}" ${permission_at} -1 mit_permission)
dialwise_dep5_text(DIALWISE_MIT_TEXT "${mit_permission}")
dialwise_dep5_text(DIALWISE_FTL_TEXT "${ftl_text}")
configure_file(${packaging_dir}/debian/copyright.in ${packaging_out}/copyright @ONLY)
configure_file(${packaging_dir}/debian/changelog.in ${packaging_out}/changelog @ONLY)

# gzip -9n, the manual page beside them (man reads both forms; Debian installs the
# compressed one).
set(man_page_gz ${packaging_out}/dialwise.1.gz)
set(changelog_gz ${packaging_out}/changelog.gz)
add_custom_command(
  OUTPUT ${man_page_gz} ${changelog_gz}
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\" && gzip -9n < \"$3\" > \"$4\""
          sh ${DIALWISE_MAN_PAGE} ${man_page_gz} ${packaging_out}/changelog ${changelog_gz}
  DEPENDS ${DIALWISE_MAN_PAGE} ${packaging_out}/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${man_page_gz} ${changelog_gz})
install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian's dh_strip does it, the .comment and .note sections too (the
# version record lives in a section of its own, which stays).
configure_file(${packaging_dir}/debian/strip_programs.cmake.in
               ${packaging_out}/strip_programs.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging_out}/strip_programs.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DIALWISE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary above this and formats the lines for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dialwise shows the readings of a Fluke 45 bench digital multimeter (or a
meter that talks like one) on a serial port in large seven-segment digits
that can be read from across the room, or as a time-stamped table. It logs
every reading to a fixed-width log and a CSV file, and can serve the current
reading on the network as a web page, as JSON and as Prometheus metrics.

Statistics, a trend band and a hold help at the bench; --find looks for the
meter among the serial ports. The meter simulator meter-sim in
/usr/lib/dialwise lets you try the program without a meter.")
include(CPack)
