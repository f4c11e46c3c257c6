# One static library per folder. A library sees only its own folder and the
# folders it names, through a build-local view of symbolic links, so an include
# of a layer above (or beside) it does not compile. One generated source per
# library includes every header of the folder with that view, so a header that
# no source of its own folder includes is held to the same rule.
#
# zavu_layer(<folder> SEES <folders below> LINKS <libraries> [SOURCES <files>] [EXCLUDE <files>])
function(zavu_layer folder)
  cmake_parse_arguments(L "" "" "SEES;LINKS;SOURCES;EXCLUDE" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  foreach(seen ${folder} ${L_SEES})
    if(NOT EXISTS ${view}/${seen})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${view}/${seen} SYMBOLIC)
    endif()
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(text "// Generated: every header of ${folder}/, compiled with that folder's view.\n")
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    string(APPEND text "#include \"${relative}\"\n")
  endforeach()
  set(check ${CMAKE_BINARY_DIR}/layers/${folder}_headers.cpp)
  file(CONFIGURE OUTPUT ${check} CONTENT "${text}")

  add_library(zavu_${folder} STATIC ${sources} ${L_SOURCES} ${check})
  target_include_directories(zavu_${folder} PUBLIC ${view})
  target_link_libraries(zavu_${folder} PUBLIC ${L_LINKS} zavu_thirdparty zavu_options)
  target_link_libraries(zavu_${folder} PRIVATE zavu_strict)
endfunction()
