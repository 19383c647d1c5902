# inih r55, the parser of orvantel.ini, compiled from source with inih's
# default options, where no system package provides it (Windows): the same
# release as Debian 12's libinih-dev, so both platforms read a file alike.
#
# INIH_SOURCE names a local copy of the r55 release (for machines that cannot
# download); empty, the release is fetched by its tag from inih's upstream
# repository at configure time.
set(INIH_SOURCE "" CACHE PATH "Local copy of the inih r55 release; empty: fetch tag r55 from inih's repository")

if(INIH_SOURCE)
  set(inih_dir ${INIH_SOURCE})
else()
  include(FetchContent)
  FetchContent_Declare(inih
    GIT_REPOSITORY https://github.com/benhoyt/inih.git
    GIT_TAG r55
    GIT_SHALLOW TRUE)
  FetchContent_MakeAvailable(inih)
  set(inih_dir ${inih_SOURCE_DIR})
endif()

# A copy of another release would parse differently without telling anyone.
file(STRINGS ${inih_dir}/meson.build inih_version REGEX "^[ \t]*version[ \t]*:")
if(NOT inih_version MATCHES "'55'")
  message(FATAL_ERROR "INIH_SOURCE=${inih_dir} is not the inih r55 release (meson.build: ${inih_version})")
endif()

add_library(inireader STATIC ${inih_dir}/ini.c ${inih_dir}/cpp/INIReader.cpp)
target_include_directories(inireader SYSTEM PUBLIC ${inih_dir}/cpp ${inih_dir})
# Third-party code as released: its warnings are not ours to fix.
target_compile_options(inireader PRIVATE -w)
add_library(inih::INIReader ALIAS inireader)
