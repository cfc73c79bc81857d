# The program's icon, drawn at build time by assets/make_icon.py: the 32-bit images
# compiled into the window backend (the window's _NET_WM_ICON) and PNG files for the
# hicolor icon theme, installed by install_extras.cmake.
set(DIALWISE_ICON_SOURCE ${PROJECT_BINARY_DIR}/generated/program_icon_images.cpp)
set(DIALWISE_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(DIALWISE_ICON_SIZES 16 32 48 64 128 256)

set(icon_pngs "")
foreach(size IN LISTS DIALWISE_ICON_SIZES)
  list(APPEND icon_pngs ${DIALWISE_ICON_DIR}/${size}x${size}/apps/dialwise.png)
endforeach()

add_custom_command(
  OUTPUT ${DIALWISE_ICON_SOURCE} ${icon_pngs}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/make_icon.py
          --cpp ${DIALWISE_ICON_SOURCE} --png-dir ${DIALWISE_ICON_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/make_icon.py
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(dialwise_icon DEPENDS ${DIALWISE_ICON_SOURCE} ${icon_pngs})

# The X11 window backend is made in its own folder; the generated file joins it from here.
set_source_files_properties(${DIALWISE_ICON_SOURCE} PROPERTIES GENERATED TRUE)
target_sources(dw_screen_x11 PRIVATE ${DIALWISE_ICON_SOURCE})
add_dependencies(dw_screen_x11 dialwise_icon)
