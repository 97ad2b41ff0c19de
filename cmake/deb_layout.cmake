# Run by cpack after the files are staged: a Debian package carries its manual
# pages and changelog compressed without timestamps (gzip -n, so that the same
# sources give the same package), its licence as doc/PACKAGE/copyright, and lintian
# overrides that say why a tag does not apply.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(qrn_gzip source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man1/*.1")
foreach(page ${pages})
  qrn_gzip(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()
if(EXISTS "${doc}/LICENSE")
  file(RENAME "${doc}/LICENSE" "${doc}/copyright")
endif()
qrn_gzip(${CPACK_QRN_DEB_CHANGELOG} "${doc}/changelog.Debian.gz")

# The compiler's version notes are of no use in an installed program.
foreach(program ${CPACK_QRN_PROGRAMS})
  execute_process(COMMAND ${CPACK_QRN_OBJCOPY} --remove-section=.comment "${root}/bin/${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy could not remove the .comment section of ${program}")
  endif()
endforeach()

# Each override says why the tag does not apply.
string(CONCAT text
  "# Not uploaded to Debian: the package is built from the project's release,\n"
  "# so there is no bug asking for it to close.\n"
  "${CPACK_PACKAGE_NAME}: initial-upload-closes-no-bugs [usr/share/doc/${CPACK_PACKAGE_NAME}/changelog.Debian.gz:1]\n")
if(CPACK_QRN_STATIC_PROGRAMS)
  string(APPEND text
    "# Linked statically on purpose: the programs start in about a millisecond,\n"
    "# with no shared C++ runtime to find, map and relocate at each start, and\n"
    "# they depend on no library at all.\n")
  foreach(program ${CPACK_QRN_PROGRAMS})
    string(APPEND text "${CPACK_PACKAGE_NAME}: statically-linked-binary [usr/bin/${program}]\n")
  endforeach()
endif()
set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY ${overrides})
file(WRITE "${overrides}/${CPACK_PACKAGE_NAME}" "${text}")
