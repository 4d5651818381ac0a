# Installation into the FHS places under the prefix, and the Debian package built by CPack
# (./dev package). The print libraries go to lib/zepxmit, where zepxmit looks for those an
# installation directory lacks (../lib/zepxmit beside the executable); the build tree has the
# same layout, so the tools behave alike there.

install(TARGETS zepxmit zep-datacentre zepdbf zep-demodata RUNTIME DESTINATION bin)
install(TARGETS QORPE32 QORLB32 QORCD32 QORCU32 LIBRARY DESTINATION lib/zepxmit)
install(FILES ${ZEP_LANGUAGE_TABLE} DESTINATION share/zepxmit)
install(FILES README.md DESTINATION share/doc/zepxmit)
install(DIRECTORY docs/ DESTINATION share/doc/zepxmit/docs FILES_MATCHING PATTERN "*.md")
install(FILES packaging/zepxmit.desktop DESTINATION share/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zepxmit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zepxmit maintainers")
set(CPACK_PACKAGE_CONTACT "zepxmit maintainers <maintainers@zepxmit.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transmit utility of a parcel carrier's shipping software")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The host shipping application starts zepxmit with a one-letter switch to upload its\n"
    "manifests, commission the installation, check mail, add shippers, track parcels or\n"
    "cancel pickups against the carrier's data centre. Includes the reference data centre\n"
    "zep-datacentre, the table tool zepdbf and the demo data generator zep-demodata.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The Qt 6 run-time libraries the binaries need, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
