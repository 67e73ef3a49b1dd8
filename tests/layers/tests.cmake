# The include check runs as a CMake script; its test runs the same CMake.
target_compile_definitions(tst_layerincludes PRIVATE
  OSTRA_CMAKE_COMMAND="${CMAKE_COMMAND}"
  OSTRA_INCLUDE_CHECK="${CMAKE_SOURCE_DIR}/cmake/CheckModuleIncludes.cmake")
