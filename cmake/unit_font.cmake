# The digit font unit.ttf, generated from assets/make_unit_font.py and placed beside
# the executable (the program loads it from its own directory), and installed
# beside the installed executable.
set(DIALWISE_UNIT_FONT ${PROJECT_BINARY_DIR}/unit.ttf)

add_custom_command(
  OUTPUT ${DIALWISE_UNIT_FONT}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/make_unit_font.py
          ${DIALWISE_UNIT_FONT} --version ${PROJECT_VERSION}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/make_unit_font.py
  COMMENT "Building the digit font unit.ttf"
  VERBATIM)
add_custom_target(unit_font ALL DEPENDS ${DIALWISE_UNIT_FONT})
add_dependencies(dialwise unit_font)

install(FILES ${DIALWISE_UNIT_FONT} DESTINATION ${DIALWISE_PROGRAM_DIR})

# A sheet of the font for a human eye: cmake --build build --target unit_font_preview
add_custom_target(unit_font_preview
  COMMAND sh ${PROJECT_SOURCE_DIR}/assets/preview_unit_font.sh
          ${DIALWISE_UNIT_FONT} ${PROJECT_BINARY_DIR}/unit_font_preview.png
  DEPENDS ${DIALWISE_UNIT_FONT}
  VERBATIM)
