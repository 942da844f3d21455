# SPDX-License-Identifier: GPL-3.0-or-later
# What the installed tree needs beyond the programs' own rules, and the Debian package
# (cpack -G DEB in the build folder). Included last, so every program target is known.
include(GNUInstallDirs)

set(VELDARIN_HOMEPAGE https://github.com/veldarin/veldarin)
set(VELDARIN_MAINTAINER "The Veldarin developers <veldarin@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")

if(TARGET veldarin)
  set(VELDARIN_PROVIDED_BINARIES "    <binary>veldarin</binary>\n    <binary>veldarin-flight</binary>")
  configure_file(${PROJECT_SOURCE_DIR}/app/${VELDARIN_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/${VELDARIN_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${VELDARIN_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Debian wants the licence and a changelog with every package.
set(VELDARIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veldarin)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/app/changelog ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/app/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/app/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${VELDARIN_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldarin)
set(CPACK_PACKAGE_VENDOR "The Veldarin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELDARIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planar low-thrust spacecraft flight simulator")
set(CPACK_PACKAGE_DESCRIPTION
"Simulates the planar flight of a spacecraft around the Earth under continuous
low thrust, from a start radius out to a target radius. The thrust is a
constant acceleration, or exhaust velocity times mass flow on a mass that falls
at that flow; the equations of motion are integrated with an adaptive
Runge-Kutta-Merson scheme.

The package holds three ways to fly it: veldarin, one window with Russian
captions that shows the flight time, the radius and the speed and draws the
trajectory; veldarin-flight, the same flight on the command line, with CSV
points, pictures (PNG, PDF, SVG), parallel sweeps and lists of flights, cluster
shards, and opt-in transfer physics (steering laws, J2, the Earth's shadow, a
Q-law to a target orbit); and the Python module veldarin, the same flights and
sweeps as numpy arrays.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELDARIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for DejaVu Sans: its captions were fitted to it. Qt's own buttons and
# file dialog speak Russian through Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-translations-l10n")
# The Python module is in this package, one build and one version with the program; the
# program needs no Python, the module needs numpy (pandas, Dask and matplotlib optional).
# Its extension loads into the Python version it was built for only.
if(TARGET _veldarin)
  get_property(python_version GLOBAL PROPERTY VELDARIN_PYTHON_VERSION)
  get_property(python_next GLOBAL PROPERTY VELDARIN_PYTHON_NEXT_VERSION)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= ${python_version}), python3 (<< ${python_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-distributed, python3-matplotlib")
  # Byte-compiled at install and cleaned before removal, as Debian's Python packages are.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/app/postinst ${PROJECT_SOURCE_DIR}/app/prerm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
