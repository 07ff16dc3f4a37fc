# The CMake side's one reader of modules.txt (the Octave side's is
# toolbox/build_chain_modules.m).  Included by the top-level CMakeLists.txt,
# which calls chain_read_module_list() once; every other CMake file uses the
# variables it sets.  In script mode it prints lists for scripts/package.sh:
#   cmake -DCHAIN_PRINT=sources -P cmake/ModuleList.cmake   every module source,
#                                                          platform ones first
#   cmake -DCHAIN_PRINT=user -P cmake/ModuleList.cmake      the user functions
# one path (relative to the repository root) per line.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
get_filename_component(CHAIN_MODULE_LIST_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# chain_read_module_list([RELATIVE]) sets in the caller's scope:
#   CHAIN_CXX_FLAGS          the `flags` line: what every C++ source is compiled with
#   CHAIN_PLATFORM_SOURCES   the `platform` line: the host binding every module is built from
#   CHAIN_MODEL_GROUPS       the `model` groups, in the list's order
#   CHAIN_MODEL_<group>      each group's sources
#   CHAIN_MODULES            the module names, in the list's order
#   CHAIN_GATEWAY_OF_<name>  each module's gateway
#   CHAIN_GROUPS_OF_<name>   the model groups each module is built from
#   CHAIN_SOURCES_OF_<name>  each module's own sources: its gateway, then its
#                            groups' sources, each once
#   CHAIN_USER_FILES         the `user` line: the user functions installed beside the modules
# Paths are absolute, or relative to the repository root with RELATIVE.
function(chain_read_module_list)
  cmake_parse_arguments(ARG "RELATIVE" "" "" ${ARGN})
  set(file ${CHAIN_MODULE_LIST_ROOT}/modules.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endif()
  set(prefix ${CHAIN_MODULE_LIST_ROOT}/)
  if(ARG_RELATIVE)
    set(prefix "")
  endif()
  file(STRINGS ${file} lines)
  set(flags)
  set(platform)
  set(user)
  set(modules)
  set(groups)
  set(seen_flags OFF)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(POP_FRONT fields kind)
    if(kind STREQUAL "flags")
      list(APPEND flags ${fields})
      set(seen_flags ON)
    elseif(kind STREQUAL "platform" OR kind STREQUAL "user")
      list(TRANSFORM fields PREPEND "${prefix}")
      list(APPEND ${kind} ${fields})
    elseif(kind STREQUAL "model")
      list(POP_FRONT fields group)
      if(group IN_LIST groups)
        message(FATAL_ERROR "modules.txt: model group ${group} is listed twice")
      endif()
      list(TRANSFORM fields PREPEND "${prefix}")
      list(APPEND groups ${group})
      set(model_${group} ${fields})
      set(CHAIN_MODEL_${group} ${fields} PARENT_SCOPE)
    elseif(kind STREQUAL "module")
      list(POP_FRONT fields name gateway)
      if(name IN_LIST modules)
        message(FATAL_ERROR "modules.txt: module ${name} is listed twice")
      endif()
      if(NOT gateway STREQUAL "gateways/${name}.cpp")
        message(FATAL_ERROR "modules.txt: module ${name}: its gateway is gateways/${name}.cpp, not '${gateway}'")
      endif()
      if(NOT EXISTS ${CHAIN_MODULE_LIST_ROOT}/toolbox/help/${name}.m)
        message(FATAL_ERROR "modules.txt: module ${name} has no help file toolbox/help/${name}.m")
      endif()
      set(sources "${prefix}${gateway}")
      foreach(group IN LISTS fields)
        if(NOT group IN_LIST groups)
          message(FATAL_ERROR "modules.txt: module ${name}: no model group '${group}' above it")
        endif()
        list(APPEND sources ${model_${group}})
      endforeach()
      list(REMOVE_DUPLICATES sources)
      list(APPEND modules ${name})
      set(CHAIN_GATEWAY_OF_${name} "${prefix}${gateway}" PARENT_SCOPE)
      set(CHAIN_GROUPS_OF_${name} ${fields} PARENT_SCOPE)
      set(CHAIN_SOURCES_OF_${name} ${sources} PARENT_SCOPE)
    else()
      message(FATAL_ERROR "modules.txt: unknown line kind '${kind}' in: ${line}")
    endif()
  endforeach()
  if(NOT seen_flags OR NOT modules)
    message(FATAL_ERROR "modules.txt: a flags line and at least one module line are needed")
  endif()
  set(CHAIN_CXX_FLAGS ${flags} PARENT_SCOPE)
  set(CHAIN_PLATFORM_SOURCES ${platform} PARENT_SCOPE)
  set(CHAIN_MODULES ${modules} PARENT_SCOPE)
  set(CHAIN_MODEL_GROUPS ${groups} PARENT_SCOPE)
  set(CHAIN_USER_FILES ${user} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED CHAIN_PRINT)
  chain_read_module_list(RELATIVE)
  if(CHAIN_PRINT STREQUAL "sources")
    set(out ${CHAIN_PLATFORM_SOURCES})
    foreach(name IN LISTS CHAIN_MODULES)
      list(APPEND out ${CHAIN_SOURCES_OF_${name}})
    endforeach()
    list(REMOVE_DUPLICATES out)
  elseif(CHAIN_PRINT STREQUAL "user")
    set(out ${CHAIN_USER_FILES})
  else()
    message(FATAL_ERROR "CHAIN_PRINT: sources or user, not '${CHAIN_PRINT}'")
  endif()
  list(JOIN out "\n" text)
  # message() writes to stderr; the lists go to stdout.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endif()
