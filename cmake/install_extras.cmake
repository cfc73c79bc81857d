# Desktop integration on install: the menu entry and the icon in the hicolor theme
# (drawn at build time, see icon.cmake); and the manual page.
install(FILES ${PROJECT_SOURCE_DIR}/assets/dialwise.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/docs/dialwise.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(DEFINED DIALWISE_ICON_SIZES)
  foreach(size IN LISTS DIALWISE_ICON_SIZES)
    install(FILES ${DIALWISE_ICON_DIR}/${size}x${size}/apps/dialwise.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
