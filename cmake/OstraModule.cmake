# ostra_add_module(<folder> [PUBLIC <target>...] [PRIVATE <target>...] [EXCLUDE <file>...])
#
# One static library ostra_<folder> from every source in the calling folder.
# Nothing exposes the source root: each library publishes a directory of its
# own under the build tree holding a single link named after its folder, so
# `#include "<folder>/x.h"` resolves only for targets that declare
# ostra_<folder>.
#
# PUBLIC lists what the folder's headers include: whoever includes them sees
# those too. PRIVATE lists what only its .cpp files use; nobody above sees it.
# Every build checks the folder's includes against both lists (see
# CheckModuleIncludes.cmake): a header of an undeclared layer, a header that
# includes a private one, a declared layer nobody includes, or a relative path
# into another folder fails the build. Qt modules follow the same lists, so an
# undeclared Qt module's headers are not found.
function(ostra_add_module folder)
  cmake_parse_arguments(M "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ostra_add_module(${folder}): unknown arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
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
  set_property(TARGET ostra_${folder} PROPERTY OSTRA_MODULE ${folder})
  target_include_directories(ostra_${folder} PUBLIC ${_inc})
  target_link_libraries(ostra_${folder} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})

  # The layers declared, by folder name, for the include check.
  set(_public)
  set(_private)
  foreach(kind PUBLIC PRIVATE)
    foreach(dep ${M_${kind}})
      if(TARGET ${dep})
        get_target_property(_layer ${dep} OSTRA_MODULE)
        if(_layer)
          string(TOLOWER ${kind} _k)
          list(APPEND _${_k} ${_layer})
        endif()
      endif()
    endforeach()
  endforeach()
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/ostra_${folder}_sources.txt)
  string(REPLACE ";" "\n" _lines "${_sources}")
  file(WRITE ${_list}.in "${_lines}\n")
  configure_file(${_list}.in ${_list} COPYONLY)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/ostra_${folder}_includes.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR}
            "-DPUBLIC_LAYERS=${_public}" "-DPRIVATE_LAYERS=${_private}"
            -DSOURCE_LIST=${_list} -DSTAMP=${_stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckModuleIncludes.cmake
    DEPENDS ${_sources} ${_list} ${CMAKE_SOURCE_DIR}/cmake/CheckModuleIncludes.cmake
    COMMENT "Checking the includes of ${folder}/" VERBATIM)
  add_custom_target(ostra_${folder}_includes DEPENDS ${_stamp})
  add_dependencies(ostra_${folder} ostra_${folder}_includes)
endfunction()
