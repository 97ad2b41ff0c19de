# Installation (cmake --install) and packages (cpack) of the three programs,
# their manual pages, shell completion and documentation.
include(GNUInstallDirs)

set(QRN_PROGRAMS srcpack srcunpack incpack)
set(QRN_MAN_PAGES
  ${PROJECT_SOURCE_DIR}/man/srcpack.1
  ${PROJECT_SOURCE_DIR}/man/srcunpack.1
  ${PROJECT_SOURCE_DIR}/man/incpack.1)

if(WIN32)
  # A folder to unzip: the programs, the manual pages as text, a README for
  # Windows users, the user's guide and the licence.
  install(TARGETS ${QRN_PROGRAMS} RUNTIME DESTINATION .)
  find_program(QRN_GROFF groff)
  if(QRN_GROFF)
    set(texts)
    foreach(page ${QRN_MAN_PAGES})
      get_filename_component(name ${page} NAME_WE)
      set(text ${CMAKE_BINARY_DIR}/manual/${name}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${QRN_GROFF} -DPAGE=${page} -DOUT=${text}
                -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
        COMMENT "Rendering ${name}.1 as text")
      list(APPEND texts ${text})
    endforeach()
    add_custom_target(manual_text ALL DEPENDS ${texts})
    install(FILES ${texts} DESTINATION manual)
  else()
    message(WARNING "groff not found: the Windows package holds the manual pages' sources")
    install(FILES ${QRN_MAN_PAGES} DESTINATION manual)
  endif()
  # The README for Windows with CR LF line ends, for every Windows editor.
  set(readme_source ${PROJECT_SOURCE_DIR}/windows/README-windows.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_source})
  file(READ ${readme_source} readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/README-windows.txt "${readme}")
  install(FILES ${CMAKE_BINARY_DIR}/README-windows.txt ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  install(TARGETS ${QRN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QRN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # bash-completion loads a command's completion from a file named after the
  # command; the one script serves all three.
  foreach(program ${QRN_PROGRAMS})
    install(FILES ${PROJECT_SOURCE_DIR}/completion/qrntools.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  endforeach()
endif()

# Checks of the manual pages: groff finds no fault in them.
find_program(QRN_GROFF groff)
if(QRN_GROFF)
  foreach(page ${QRN_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    add_test(NAME man_${name}
             COMMAND ${CMAKE_COMMAND} -DGROFF=${QRN_GROFF} -DPAGE=${page}
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_man_page.cmake)
  endforeach()
endif()

# --help and the manual page name the same options.
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(program ${QRN_PROGRAMS})
    add_test(NAME man_options_${program}
             COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                     -DPROGRAM=$<TARGET_FILE:${program}> -DPAGE=${PROJECT_SOURCE_DIR}/man/${program}.1
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_help_options.cmake)
  endforeach()
endif()

# The completion script, sourced in bash and asked for each kind of word.
find_program(QRN_BASH bash)
if(QRN_BASH)
  add_test(NAME bash_completion
           COMMAND ${QRN_BASH} ${PROJECT_SOURCE_DIR}/tests/completion_test.sh
                   ${PROJECT_SOURCE_DIR}/completion/qrntools.bash)
endif()

# Packages. `cpack -G DEB` in the build folder writes the Debian package.
set(CPACK_PACKAGE_NAME qrntools)
set(CPACK_PACKAGE_VENDOR "the qrntools developers")
# A packager who builds the .deb for others puts their own name and address here.
set(QRN_DEB_MAINTAINER "the qrntools developers <qrntools@qrntools.example>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT ${QRN_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "pack TI-83 Plus assembly source into calculator AppVars, and back")
# Lines of at most 72 characters: Debian's tools show the description as it stands.
set(CPACK_PACKAGE_DESCRIPTION [[
Tools for TI-83 Plus assembly programmers who carry their source between
the PC and Quarn, the assembler that runs on the calculator. srcpack packs
assembly text written for one of several PC assemblers into tokenised
AppVars (.8xv files) ready to send to the calculator; srcunpack prints
such variables back as assembly text; incpack turns an include file of
equates into a constants library that Quarn programs import.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those the programs are linked with, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
# A Debian revision: the package is made from the release, not a native Debian
# source, and its changelog is changelog.Debian.gz (cmake/changelog.Debian,
# whose newest entry names this version).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_QRN_DEB_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/changelog.Debian)
if(NOT WIN32)
  add_test(NAME deb_changelog
           COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CPACK_QRN_DEB_CHANGELOG} -DPACKAGE=${CPACK_PACKAGE_NAME}
                   -DVERSION=${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_changelog.cmake)
endif()
# What deb_layout.cmake needs to know: the programs, whether they are linked
# statically (a lintian override then says why), and objcopy.
set(CPACK_QRN_PROGRAMS ${QRN_PROGRAMS})
if(QRN_PROGRAM_LINK_OPTIONS STREQUAL "-static")
  set(CPACK_QRN_STATIC_PROGRAMS ON)
endif()
set(CPACK_QRN_OBJCOPY ${CMAKE_OBJCOPY})

set(CPACK_STRIP_FILES ON)
if(WIN32)
  # `cpack` in the Windows build folder writes qrntools-VERSION-windows-x86_64.zip.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_layout.cmake)

include(CPack)
