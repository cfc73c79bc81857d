# The Windows executable's resources, compiled by windres: the version record (a real
# VS_VERSIONINFO from the project version and the product's names), the icon group
# drawn at build time by assets/make_windows_icon.py, and the application manifest.
set(resources_dir ${PROJECT_BINARY_DIR}/resources)
set(DIALWISE_ICO ${resources_dir}/dialwise.ico)
set(DIALWISE_MANIFEST ${resources_dir}/dialwise.manifest)
file(MAKE_DIRECTORY ${resources_dir})

add_custom_command(
  OUTPUT ${DIALWISE_ICO}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/make_windows_icon.py ${DIALWISE_ICO}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/make_windows_icon.py ${PROJECT_SOURCE_DIR}/assets/make_icon.py
  COMMENT "Drawing the program icon for Windows"
  VERBATIM)
add_custom_target(dialwise_ico DEPENDS ${DIALWISE_ICO})

configure_file(${PROJECT_SOURCE_DIR}/assets/dialwise.manifest.in ${DIALWISE_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dialwise.rc.in ${resources_dir}/dialwise.rc @ONLY)

# windres reads the icon when it compiles the script.
set_source_files_properties(${resources_dir}/dialwise.rc PROPERTIES
  OBJECT_DEPENDS "${DIALWISE_ICO};${DIALWISE_MANIFEST}")
target_sources(dialwise PRIVATE ${resources_dir}/dialwise.rc)
add_dependencies(dialwise dialwise_ico)
