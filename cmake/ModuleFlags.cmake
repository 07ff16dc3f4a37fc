# modules.txt's flags for every C and C++ source of the including project,
# whatever the build type.  Included after chain_read_module_list() (cmake/
# ModuleList.cmake) by the top-level CMakeLists.txt and by python/'s.  They
# include the strict floating-point rule (no contraction into fused
# multiply-adds, and no fast-math, which common/strict_arithmetic.h
# refuses), so results are reproducible to the bit.  Its -std=c++NN becomes
# the C++ standard, so that CMake gives it to every C++ target, whatever
# standard a library it links asks for.
set(CMAKE_C_FLAGS_RELEASE "")
set(CMAKE_CXX_FLAGS_RELEASE "")
set(chain_compile_flags)
foreach(flag IN LISTS CHAIN_CXX_FLAGS)
  if(flag MATCHES "^-std=c\\+\\+([0-9]+)$")
    set(CMAKE_CXX_STANDARD ${CMAKE_MATCH_1})
  else()
    list(APPEND chain_compile_flags ${flag})
  endif()
endforeach()
if(NOT CMAKE_CXX_STANDARD)
  message(FATAL_ERROR "modules.txt: the flags line names no -std=c++NN")
endif()
# The strict floating-point rule is not negotiable: a flags line without
# -ffp-contract=off, or with fast-math, would let the compiler fuse or
# reorder operations and change results.
if(NOT "-ffp-contract=off" IN_LIST chain_compile_flags)
  message(FATAL_ERROR "modules.txt: the flags line must hold -ffp-contract=off")
endif()
foreach(flag IN LISTS chain_compile_flags)
  if(flag MATCHES "fast-math|^-Ofast$|^-ffp-contract=(fast|on)$")
    message(FATAL_ERROR "modules.txt: ${flag} would change results; the flags line must not hold it")
  endif()
endforeach()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(${chain_compile_flags} -Wall -Wextra)
