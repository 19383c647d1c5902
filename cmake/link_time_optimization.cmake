# The shipped Linux programs are linked with link-time optimization: the
# compiler then sees the whole program, inlines across files and drops what
# no caller keeps, so the executable's code is about a third smaller and the
# running program has fewer of its pages resident.
#
# The libraries' objects carry both the compiler's intermediate code and
# ordinary machine code (fat objects): the programs link the first, the tests
# and tools link the second as before, without the cost of a whole-program
# link each. Sanitizer builds and the Windows cross build keep plain linking.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR WIN32 OR NOT ORVANTEL_SANITIZE STREQUAL "")
  return()
endif()

set(optimized_build $<NOT:$<CONFIG:Debug>>)
foreach(directory src lib/discord-rpc)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE $<${optimized_build}:-flto=auto -ffat-lto-objects>)
    endif()
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE $<${optimized_build}:-flto=auto>)
    endif()
  endforeach()
endforeach()
