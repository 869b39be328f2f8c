# The installed layout, the same for /usr, /usr/local, ~/.local or any other
# prefix, and still working when the prefix is moved:
#   bin/brimlo, bin/brimlo-sim
#   lib/brimlo/    our shared libraries and the modules loaded on first use
#   share/brimlo/  Sound/, Images/, HTML/
# Programs find the libraries through a RUNPATH relative to themselves and
# the resources relative to their own folder; nothing holds the prefix.
#
# Components: "brimlo" (the program), "sim" (the simulator) and "dev"
# (libevidence's headers, link names and pkg-config file); without
# --component all three are installed:
#   cmake --install build --prefix P --component brimlo
#   cmake --install build --prefix P --component dev
set(BRIMLO_INSTALL_LIBDIR lib/brimlo)

set_target_properties(brimlo brimlo-sim PROPERTIES INSTALL_RPATH "$ORIGIN/../${BRIMLO_INSTALL_LIBDIR}")
# evidence needs quillsafe beside it; the modules need nothing of ours.
set_target_properties(evidence PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS brimlo RUNTIME DESTINATION bin COMPONENT brimlo)
install(TARGETS evidence quillsafe trqcapture keyhook
    LIBRARY DESTINATION ${BRIMLO_INSTALL_LIBDIR} COMPONENT brimlo NAMELINK_SKIP)
install(TARGETS brimlo_sound LIBRARY DESTINATION ${BRIMLO_INSTALL_LIBDIR} COMPONENT brimlo)
# The web engine's module, loaded at the first site page.
if(TARGET brimlo_web)
    install(TARGETS brimlo_web LIBRARY DESTINATION ${BRIMLO_INSTALL_LIBDIR} COMPONENT brimlo)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Sound ${PROJECT_SOURCE_DIR}/assets/Images
    ${PROJECT_SOURCE_DIR}/assets/HTML DESTINATION share/brimlo COMPONENT brimlo)

install(TARGETS brimlo-sim RUNTIME DESTINATION bin COMPONENT sim)

# libevidence for other programs: the link names, both headers (evidence.h
# includes quillsafe.h) and a pkg-config file that finds its prefix from its
# own place.
install(TARGETS evidence quillsafe LIBRARY DESTINATION ${BRIMLO_INSTALL_LIBDIR} COMPONENT dev NAMELINK_ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/src/evidence/include/evidence/evidence.h DESTINATION include/evidence
    COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/quillsafe/include/quillsafe/quillsafe.h DESTINATION include/quillsafe
    COMPONENT dev)
get_target_property(BRIMLO_EVIDENCE_VERSION evidence VERSION)
configure_file(${PROJECT_SOURCE_DIR}/packaging/libevidence.pc.in ${PROJECT_BINARY_DIR}/libevidence.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/libevidence.pc DESTINATION lib/pkgconfig COMPONENT dev)

# The desktop's menu entry, icons at every size the icon theme asks for
# (made by scripts/make-pictures) and the software centre's description.
# The window's class (WM_CLASS "brimlo", "Brimlo") is the application name,
# which StartupWMClass names.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brimlo.desktop DESTINATION share/applications COMPONENT brimlo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor DESTINATION share/icons COMPONENT brimlo)
configure_file(${PROJECT_SOURCE_DIR}/packaging/com.velmora.Brimlo.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/com.velmora.Brimlo.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.velmora.Brimlo.metainfo.xml DESTINATION share/metainfo COMPONENT brimlo)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
