# The folders' dependency rules, spelled once: `pravolix_layer` gives a
# library its own folder as include directory and links exactly the layers
# (and Qt modules) its folder may use. The same list feeds the include check
# (scripts/check-layers), which the build runs, so an include of a folder not
# named here fails the build even where the header would be reachable through
# a used layer's own headers.
set_property(GLOBAL PROPERTY PRAVOLIX_LAYERS "")

function(pravolix_layer target)
  cmake_parse_arguments(LAYER "" "" "USES;LINKS" ${ARGN})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${LAYER_USES} ${LAYER_LINKS})
  set_property(TARGET ${target} PROPERTY PRAVOLIX_USES ${LAYER_USES})
  set_property(GLOBAL APPEND PROPERTY PRAVOLIX_LAYERS ${target})
endfunction()

# Writes one line per folder: the folder, then the folders it may include
# from; and the build step that checks every source against it.
function(pravolix_layer_check)
  get_property(layers GLOBAL PROPERTY PRAVOLIX_LAYERS)
  set(rules "")
  set(sources "")
  foreach(layer ${layers})
    get_target_property(folder ${layer} SOURCE_DIR)
    get_property(uses TARGET ${layer} PROPERTY PRAVOLIX_USES)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    set(line "${folder}")
    foreach(used ${uses})
      get_target_property(used_folder ${used} SOURCE_DIR)
      file(RELATIVE_PATH used_folder ${PROJECT_SOURCE_DIR} ${used_folder})
      if(NOT used_folder STREQUAL folder)
        string(APPEND line " ${used_folder}")
      endif()
    endforeach()
    string(APPEND rules "${line}\n")
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  set(rules_file ${PROJECT_BINARY_DIR}/layer-rules.txt)
  file(WRITE ${rules_file} "${rules}")
  set(stamp ${PROJECT_BINARY_DIR}/layer-rules.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR} ${rules_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/check-layers ${rules_file} ${sources}
    COMMENT "Checking each folder's includes against its layer rule" VERBATIM)
  add_custom_target(pravolix_layer_rules ALL DEPENDS ${stamp})
endfunction()
