# Desktop integration on install: the menu entry and the icon in the hicolor theme
# (drawn at build time, see icon.cmake). The manual page is installed compressed,
# beside the package's documents (packaging.cmake).
install(FILES ${PROJECT_SOURCE_DIR}/assets/dialwise.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(DEFINED DIALWISE_ICON_SIZES)
  foreach(size IN LISTS DIALWISE_ICON_SIZES)
    install(FILES ${DIALWISE_ICON_DIR}/${size}x${size}/apps/dialwise.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
