# inih r55, the parser of orvantel.ini, compiled from source with inih's
# default options, where no system package provides it (Windows): the same
# release as Debian 12's libinih-dev, so both platforms read a file alike.
#
# INIH_SOURCE names a local copy of the r55 release (for machines that cannot
# download); empty, the release is cloned by its tag from inih's repository
# at configure time, once per build tree.
set(INIH_SOURCE "" CACHE PATH "Local copy of the inih r55 release; empty: fetch tag r55 from inih's repository")
set(inih_repository https://github.com/benhoyt/inih)

if(INIH_SOURCE)
  set(inih_dir ${INIH_SOURCE})
else()
  set(inih_dir ${CMAKE_BINARY_DIR}/_deps/inih-r55)
  if(NOT EXISTS ${inih_dir}/ini.c)
    find_package(Git QUIET)
    set(clone_status 1)
    set(failure "git is not installed")
    if(GIT_EXECUTABLE)
      file(REMOVE_RECURSE ${inih_dir})
      # Quiet: without a network the clone's own errors say nothing about
      # what to do instead; the one line below does.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GIT_TERMINAL_PROMPT=0 ${GIT_EXECUTABLE} -c advice.detachedHead=false clone --quiet --depth 1 --branch r55
                ${inih_repository}.git ${inih_dir}
        RESULT_VARIABLE clone_status OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
      set(failure "git clone: ${clone_status}")
    endif()
    if(NOT clone_status EQUAL 0)
      file(REMOVE_RECURSE ${inih_dir})
      # The leading blank keeps CMake from wrapping the message: it stays one
      # line that names the way out.
      message(FATAL_ERROR " Cannot download inih r55 from ${inih_repository} (${failure}): get the release r55 from ${inih_repository}/releases/tag/r55, unpack it and name its folder: make test INIH_SOURCE=path/to/inih-r55")
    endif()
  endif()
endif()

# A copy of another release would parse differently without telling anyone.
file(STRINGS ${inih_dir}/meson.build inih_version REGEX "^[ \t]*version[ \t]*:")
if(NOT inih_version MATCHES "'55'")
  message(FATAL_ERROR "INIH_SOURCE=${inih_dir} is not the inih r55 release (meson.build: ${inih_version})")
endif()

add_library(inih STATIC ${inih_dir}/ini.c)
target_include_directories(inih SYSTEM PUBLIC ${inih_dir})
# Third-party code as released: its warnings are not ours to fix.
target_compile_options(inih PRIVATE -w)
add_library(inih::inih ALIAS inih)
