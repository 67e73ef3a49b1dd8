# ostra_add_module(<folder> [DEPENDS <target>...] [EXCLUDE <file>...])
#
# One static library ostra_<folder> from every source in the calling folder.
# Nothing exposes the source root: each library publishes a directory of its
# own under the build tree holding a single link named after its folder, so
# `#include "<folder>/x.h"` resolves only for targets that link ostra_<folder>,
# directly or through a declared dependency. An include that reaches a layer
# not declared below it fails to compile.
function(ostra_add_module folder)
  cmake_parse_arguments(M "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(f ${M_EXCLUDE})
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()

  set(_inc ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${_inc})
  if(NOT EXISTS ${_inc}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_inc}/${folder} SYMBOLIC)
  endif()

  add_library(ostra_${folder} STATIC ${_sources})
  target_include_directories(ostra_${folder} PUBLIC ${_inc})
  target_link_libraries(ostra_${folder} PUBLIC ${M_DEPENDS})
endfunction()
