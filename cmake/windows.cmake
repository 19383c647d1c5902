# The Windows build (cmake/mingw-w64-x86_64.cmake): what differs from Linux
# in dependencies and linking.

# Windows 10 APIs; no min/max macros from <windows.h> over std::min/max.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

# Asio on POSIX threads in every unit of every program, whatever each
# includes first (src/base/asio.h says why).
add_compile_definitions(ASIO_HAS_PTHREADS=1)

# Self-contained executables: without -static they need the mingw runtime
# DLLs beside them and exit without a word when those are missing.
add_link_options(-static)

# Asio and RapidJSON are header-only, so the host's headers serve. They are
# reached through a folder of links to them alone: /usr/include as a whole
# holds Linux headers that must not shadow mingw's.
set(ORVANTEL_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host's Asio and RapidJSON headers are")
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(name asio asio.hpp rapidjson)
  if(NOT EXISTS ${ORVANTEL_HOST_INCLUDE_DIR}/${name})
    message(FATAL_ERROR "${ORVANTEL_HOST_INCLUDE_DIR}/${name} is missing (scripts/install-deps installs it)")
  endif()
  file(CREATE_LINK ${ORVANTEL_HOST_INCLUDE_DIR}/${name} ${host_headers}/${name} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers})

# Debian's RapidJSON package configuration names /usr/include; this one
# names the folder above.
set(host_packages ${CMAKE_BINARY_DIR}/host-packages)
file(WRITE ${host_packages}/RapidJSONConfig.cmake "set(RAPIDJSON_INCLUDE_DIRS [[${host_headers}]])\n")
set(RapidJSON_DIR ${host_packages} CACHE PATH "" FORCE)

include(${CMAKE_CURRENT_LIST_DIR}/inih.cmake)
