# Packages a user installs. On Linux a Debian package made by CPack from what `cmake --install`
# installs: `cpack -G DEB` in a build folder writes trevani_<version>_amd64.deb. The Windows setup
# program is made by NSIS from the cross-built programs (packaging/trevani.nsi).
# The documents as installed: all in one folder (README.md beside the guides), so their links
# between each other are rewritten for it.
set(installed_docs ${PROJECT_BINARY_DIR}/installed-docs)
set(doc_sources README.md docs/user-guide.md docs/development.md docs/performance.md)
foreach(doc IN LISTS doc_sources)
  file(READ ${PROJECT_SOURCE_DIR}/${doc} text)
  string(REPLACE "](../README.md" "](README.md" text "${text}")
  string(REPLACE "](docs/" "](" text "${text}")
  get_filename_component(name ${doc} NAME)
  file(WRITE ${installed_docs}/${name}.new "${text}")
  configure_file(${installed_docs}/${name}.new ${installed_docs}/${name} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${doc})
endforeach()

if(WIN32)
  # trevani-<version>-setup.exe in the build folder, made with every build when makensis is there.
  find_program(MAKENSIS_EXECUTABLE makensis)
  if(NOT MAKENSIS_EXECUTABLE)
    message(STATUS "No makensis: the Windows setup program is not made")
    return()
  endif()
  set(TREVANI_SETUP ${PROJECT_BINARY_DIR}/trevani-${PROJECT_VERSION}-setup.exe)
  set(script ${PROJECT_SOURCE_DIR}/packaging/trevani.nsi)
  set(programs trevani zervo-project)
  set(setup_window)
  if(TARGET trevani-setup)
    list(APPEND programs trevani-setup)
    set(setup_window -DTREVANI_SETUP=$<TARGET_FILE:trevani-setup>)
  endif()
  add_custom_command(OUTPUT ${TREVANI_SETUP}
    COMMAND ${MAKENSIS_EXECUTABLE} -V2 -DVERSION=${PROJECT_VERSION}
            -DTREVANI=$<TARGET_FILE:trevani> -DZERVO_PROJECT=$<TARGET_FILE:zervo-project>
            ${setup_window}
            -DICON=${PROJECT_SOURCE_DIR}/resources/trevani.ico -DOUTFILE=${TREVANI_SETUP}
            -DDOCS=${installed_docs} -DPICTURES=${PROJECT_SOURCE_DIR}/docs/screenshots
            ${script}
    DEPENDS ${script} ${programs} ${PROJECT_SOURCE_DIR}/resources/trevani.ico
            ${installed_docs}/README.md ${installed_docs}/user-guide.md
    COMMENT "Making the setup program trevani-${PROJECT_VERSION}-setup.exe")
  add_custom_target(setup ALL DEPENDS ${TREVANI_SETUP})
  return()
endif()

include(GNUInstallDirs)
set(TREVANI_MAINTAINER "Trevani developers <trevani@example.org>")

# The copyright file and the changelog every Debian package carries, in its documentation folder.
set(doc_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND gzip -9 -n -c ${doc_dir}/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${doc_dir}/changelog)
add_custom_target(trevani_package_docs ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/trevani)
# The README and the guides with the pictures they show, for a reader of the installed package.
install(FILES ${installed_docs}/README.md ${installed_docs}/user-guide.md
        ${installed_docs}/development.md ${installed_docs}/performance.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/trevani)
file(GLOB guide_pictures ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
install(FILES ${guide_pictures} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/trevani/screenshots)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevani)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "'Your company name'")
set(CPACK_PACKAGE_CONTACT ${TREVANI_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "use a data glove as the desktop's pointer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TREVANI_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://trevani.github.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The synopsis above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Trevani turns a Zervo data glove, worn on one hand and connected through a
serial port, into the pointer of the desktop: tilting the hand moves the
pointer, bending chosen fingers presses and releases the mouse buttons.
.
The package holds the program with its menu entry, trevani-setup to find,
add, calibrate and check a glove in a window, zervo-project to do the same in
a terminal, and zervo-sim, a simulated glove for trying it without one.")
# With the uinput rule in the package, its postinst applies it at once and its postrm takes it
# back at once.
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/60-trevani-uinput.rules)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
