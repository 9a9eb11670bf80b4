# What a desktop and a Debian system expect beside the programs: manual pages, the updater's menu entry,
# the control panel's AppStream metainfo, and the Debian package made of the whole install.
# The package: configure with -DCMAKE_INSTALL_PREFIX=/usr, then build the target `deb` (scripts/package).
if(NOT CORVANE_GUI)
  return()
endif()
include(GNUInstallDirs)

set(CORVANE_METAINFO_ID com.orvalen.corvane-control-deck)
set(corvane_app_wx ${CMAKE_SOURCE_DIR}/app/wx)
set(corvane_man_pages corvane-control-deck.1 corvane-deck-updater.1 corvane-deck-driver-helper.8)
set(corvane_doc_out ${CMAKE_BINARY_DIR}/doc)

install(FILES ${corvane_app_wx}/corvane-deck-updater.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${corvane_app_wx}/${CORVANE_METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the package's changelog go in compressed, without a name or time stamp, so the same
# sources give the same bytes.
# The package carries the project's version where project() gives one.
if(PROJECT_VERSION)
  set(corvane_version ${PROJECT_VERSION})
else()
  set(corvane_version 1.0.0)
endif()
set(CORVANE_PACKAGE_VERSION ${corvane_version} CACHE STRING "The version the Debian package and its changelog carry")
set(CORVANE_PACKAGE_MAINTAINER "CorvaneControl Deck for Linux developers <deck@orvalen.example>")
set(CPACK_PACKAGE_VERSION ${CORVANE_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVANE_PACKAGE_MAINTAINER})
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${corvane_doc_out}/changelog @ONLY)
set(compressed)
foreach(page IN LISTS corvane_man_pages)
  add_custom_command(OUTPUT ${corvane_doc_out}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/${page} ${corvane_doc_out}/${page}
    COMMAND gzip -9nf ${corvane_doc_out}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/${page}
    VERBATIM)
  list(APPEND compressed ${corvane_doc_out}/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${corvane_doc_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_command(OUTPUT ${corvane_doc_out}/changelog.gz
  COMMAND gzip -9nkf ${corvane_doc_out}/changelog
  DEPENDS ${corvane_doc_out}/changelog
  VERBATIM)
add_custom_target(corvane_docs ALL DEPENDS ${compressed} ${corvane_doc_out}/changelog.gz)
install(FILES ${corvane_doc_out}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvane-control-deck)

# The files as the desktop's own tools read them.
add_test(NAME metainfo_valid
         COMMAND appstreamcli validate --no-net ${corvane_app_wx}/${CORVANE_METAINFO_ID}.metainfo.xml)
add_test(NAME desktop_entries_valid
         COMMAND desktop-file-validate ${corvane_app_wx}/corvane-control-deck.desktop
                 ${corvane_app_wx}/corvane-deck-updater.desktop)
add_test(NAME desktop_metadata
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/desktop-metadata
                 -DMETAINFO_ID=${CORVANE_METAINFO_ID} -P ${CMAKE_SOURCE_DIR}/cmake/CheckDesktopMetadata.cmake)
add_test(NAME man_pages COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckManPages.cmake)
# The package's postinst, which applies the udev rule to units already plugged in, against a stand-in udevadm.
add_test(NAME package_postinst COMMAND sh ${CMAKE_SOURCE_DIR}/tests/packaging/postinst-test.sh
                                      ${CMAKE_SOURCE_DIR}/packaging/postinst)
set_tests_properties(metainfo_valid desktop_entries_valid desktop_metadata man_pages package_postinst PROPERTIES LABELS unit
                     TIMEOUT ${CORVANE_TEST_TIMEOUT})

# The Debian package. Its paths are those the build was configured with, so the polkit action names the
# helper where the package puts it; udev, polkit and the desktop read their files only below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-control-deck)
set(CPACK_PACKAGE_VENDOR "CorvaneControl Deck for Linux developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel and firmware updater for Corvane Deck audio interfaces")
# The synopsis is the summary; these lines are the extended description, at most 79 columns each.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The control panel of the Corvane Deck XL and SL FireWire audio interfaces
shows the unit's mixer in a skinned window and keeps its settings in step; it
saves and loads mix files and one defaults file per unit. The firmware updater
loads new firmware into the unit through its boot loader.
.
Both programs also run on a simulated unit (--simulate). The package holds the
udev rule that gives the user at the computer the unit's FireWire device nodes,
and the helper and polkit action through which the updater hands the unit over
from its kernel audio driver.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.orvalen.example)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the binaries link (dpkg-shlibdeps); pkexec is how the updater asks for rights.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS pkexec)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installing applies the udev rule to the units already plugged in.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)

# Builds only what the package holds, then the package; the tests are not needed for it.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -E echo "The Debian package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the Debian package"
  VERBATIM)
add_dependencies(deb corvane-control-deck corvane-deck-updater corvane-deck-driver-helper skin_archive
                 corvane_docs)
