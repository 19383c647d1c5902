# Code that runs once at start-up (the configuration reader) or only on
# request (the setup check) is compiled for size: no pass of the running
# program runs it, and smaller, it leaves fewer of the program's pages
# resident. Debug builds keep their own level.
set(size_optimized $<$<NOT:$<CONFIG:Debug>>:-Os>)
set_property(TARGET orvantel_check APPEND PROPERTY COMPILE_OPTIONS ${size_optimized})
set_property(SOURCE
    src/core/config.cpp
    src/core/config_keys.cpp
    src/core/config_places.cpp
    src/core/game_settings.cpp
    src/core/ini_text.cpp
  DIRECTORY src APPEND PROPERTY COMPILE_OPTIONS ${size_optimized})
