# Installation into the desktop (program, desktop entry, icons, AppStream
# metadata, licence) and the Debian package made from it by CPack:
#   cmake --install build --prefix /usr
#   cd build && cpack -G DEB

include(GNUInstallDirs)

set(ZENTROVIK_APP_ID "ru.zentrovik.Zentrovik")
set(ZENTROVIK_RELEASE_DATE "2026-12-16" CACHE STRING
    "Date of the release named by the project version (YYYY-MM-DD)")
if(NOT ZENTROVIK_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]$")
  message(FATAL_ERROR "ZENTROVIK_RELEASE_DATE must be written as YYYY-MM-DD")
endif()

set(ZENTROVIK_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS zentrovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZENTROVIK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

foreach(size IN LISTS ZENTROVIK_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/zentrovik.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZENTROVIK_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/art/mainicon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZENTROVIK_APP_ID}.svg)

# The release in the metadata is the project's version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/${ZENTROVIK_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${ZENTROVIK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${ZENTROVIK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zentrovik
        RENAME copyright)

# --- CPack: the Debian package ---------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zentrovik")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zentrovik developers")
set(CPACK_PACKAGE_CONTACT "Zentrovik developers <dev@zentrovik.ru>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zentrovik.ru/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "counting game for pre-school children, in Russian")
set(CPACK_PACKAGE_DESCRIPTION
    "Zentrovik teaches young children the digits 1 to 9 and counting up to
nine with glass jars of strawberries. The child clicks the jars, hears the
strawberries counted aloud in Russian, finds the jar with the number asked
for and earns stars. Three lessons work with the numbers 1 to 3, 1 to 6 and
1 to 9.

Every picture and spoken word is built into the program. It shows no
advertising, never connects to the network and stores nothing.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentrovik developers <dev@zentrovik.ru>")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zentrovik.ru/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The dependencies are read from the program's shared libraries by
# dpkg-shlibdeps (package dpkg-dev), with the versions it was built against.
find_program(ZENTROVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZENTROVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): "
                 "the Debian package lists its dependencies without versions")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpng16-16, libx11-6, libstdc++6, libc6")
endif()

include(CPack)
