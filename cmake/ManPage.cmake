# SPDX-License-Identifier: GPL-3.0-or-later
include(GNUInstallDirs)

# Installs a man page (a file in the tree or one the build writes) compressed, as Debian
# wants it; gzip -n leaves the date out, so the package builds the same twice.
#   veldarin_man_page(page.N)
function(veldarin_man_page page)
  get_filename_component(source "${page}" ABSOLUTE)
  get_filename_component(name "${page}" NAME)
  string(REGEX MATCH "[1-9]$" section "${name}")
  if(NOT section)
    message(FATAL_ERROR "veldarin_man_page: ${name} has no section number")
  endif()
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh "${source}" "${compressed}"
    DEPENDS "${source}"
    COMMENT "Compressing the man page ${name}"
    VERBATIM)
  add_custom_target("man-${name}" ALL DEPENDS "${compressed}")
  install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endfunction()
