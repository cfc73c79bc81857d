# The executable's version record, generated at build time from the project version
# and linked into `dialwise` in a section of its own. The raw record is also left in
# the build tree (version_record/version_record.bin) for the tests; the Windows build
# makes it for them too, though its executable carries windres' record instead.

set(version_record_dir ${PROJECT_BINARY_DIR}/version_record)
set(version_record_bin ${version_record_dir}/version_record.bin)
set(version_record_cpp ${version_record_dir}/version_record.cpp)
file(MAKE_DIRECTORY ${version_record_dir})

add_custom_command(
  OUTPUT ${version_record_bin} ${version_record_cpp}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/version_record.py
          --version ${PROJECT_VERSION}
          --product ${DIALWISE_PRODUCT}
          --web ${DIALWISE_WEB_DOMAIN}
          --section ${DIALWISE_VERSION_SECTION}
          --bin ${version_record_bin}
          --cpp ${version_record_cpp}
  # The version number lives in the top-level CMakeLists.txt.
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/version_record.py ${PROJECT_SOURCE_DIR}/CMakeLists.txt
  COMMENT "Generating the version record ${PROJECT_VERSION}"
  VERBATIM)

if(NOT WIN32)
  target_sources(dialwise PRIVATE ${version_record_cpp})
endif()
add_custom_target(version_record DEPENDS ${version_record_bin} ${version_record_cpp})
