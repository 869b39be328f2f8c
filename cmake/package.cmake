# Debian packages with CPack (scripts/package): "brimlo" with the program,
# its libraries, resources and desktop files, and "brimlo-sim" with the
# simulated servers. The version is project(VERSION), the dependencies come
# from the binaries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimlo)
set(CPACK_PACKAGE_VENDOR "The Brimlo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Brimlo developers <developers@brimlo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL brimlo sim)
# brimlo_<version>_amd64.deb and brimlo-sim_<version>_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries live in lib/brimlo: dpkg-shlibdeps finds them in the
# build tree and leaves them out of the dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/evidence ${PROJECT_BINARY_DIR}/src/quillsafe)

set(CPACK_DEBIAN_BRIMLO_PACKAGE_NAME brimlo)
set(CPACK_DEBIAN_BRIMLO_PACKAGE_SECTION net)
# Read at run time, so no binary names them: the Hangul font, Qt's Korean
# texts for its own dialogs, and xdg-open for the member's browser.
set(CPACK_DEBIAN_BRIMLO_PACKAGE_RECOMMENDS "fonts-nanum, qt6-translations-l10n, xdg-utils")
# CPack indents the lines after the summary itself.
set(CPACK_COMPONENT_BRIMLO_DESCRIPTION "Messenger for Velmora marketplace trades
Brimlo logs a Velmora marketplace member in, follows the member's running
trades, brings server messages and notes from trade counterparts, and
records a trade from the screen as sealed, time-stamped evidence.")
set(CPACK_DEBIAN_SIM_PACKAGE_NAME brimlo-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
# The simulator uses libevidence from the program's package.
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "brimlo (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_SIM_DESCRIPTION "Simulated Velmora marketplace servers for Brimlo
brimlo-sim speaks the Agent, Business and Evidence protocols, runs a
time-stamp authority and serves the marketplace's pages on loopback, for
demonstrations and tests of Brimlo.")

# What Debian asks of every package: the copyright and a changelog in the
# package's documentation folder, and a manual page for each program.
foreach(component brimlo sim)
    set(PACKAGE brimlo)
    if(component STREQUAL "sim")
        set(PACKAGE brimlo-sim)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog
        @ONLY)
    execute_process(COMMAND gzip -n -9 -f ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog.gz
        DESTINATION share/doc/${PACKAGE} COMPONENT ${component})
    # The manual page, compressed without a time stamp so builds repeat.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${PACKAGE}.1)
    execute_process(COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/${PACKAGE}.1
        OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/${PACKAGE}.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/${PACKAGE}.1.gz DESTINATION share/man/man1
        COMPONENT ${component})
endforeach()

include(CPack)
