# The Debian package of the suite: `cpack -G DEB` in a build directory gives
# quorin-host-tools_<version>_<arch>.deb from the install rules of the tree.
# The files only a package wants (copyright, changelog) live in package/.

install(FILES README.md package/copyright DESTINATION ${QUORIN_DOC_DIR})
quorin_install_gzipped(TARGET quorin_package_changelog DESTINATION ${QUORIN_DOC_DIR}
  FILES ${CMAKE_SOURCE_DIR}/package/changelog)

set(CPACK_PACKAGE_NAME ${QUORIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorin host tools maintainers <maintainers@users.noreply.c-seed-998c7513.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utilities for the data files of a Quorin bulletin-board host")
set(CPACK_PACKAGE_DESCRIPTION
  "Five console programs that look after the files of a Quorin host and\n"
  "keep them byte for byte in the host's own format: caller-log statistics\n"
  "(keldrova), a caller-log pruner (mossgard), a file-listing tester\n"
  "(pirkeld), an upload merger (tolvena) and a download popularity list\n"
  "(solbrane). With stand-ins for the host's outside programs, a sample\n"
  "host and examples for running the maintenance every night.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the stand-ins start: PKZIP.EXE runs zip, LIST.COM runs less (or $PAGER).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zip, less")

include(CPack)

# The package built, checked and unpacked into package-test/root, where the
# five programs run on a copy of the sample host; the tests of the nightly
# run use that root.
if(QUORIN_TESTS)
  add_test(NAME package_deb
    COMMAND sh ${CMAKE_SOURCE_DIR}/package/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
            ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/package-test)
  set_tests_properties(package_deb PROPERTIES FIXTURES_SETUP package_root TIMEOUT 300)
endif()
