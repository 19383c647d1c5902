#pragma once

// Standalone Asio, as every unit of every program here must see it: include
// this, never Asio's own headers, and before anything else.
//
// Asio is header-only, so each unit picks its own implementation from the
// macros it finds. Units that pick differently each compile their own inline
// functions, and the linker keeps one copy of each from whichever unit it
// meets first. The build therefore defines the choices for every unit
// (src/CMakeLists.txt, cmake/windows.cmake); these checks stop a unit that
// was built without them.
//
// On Windows with mingw's posix thread model, the choice that include order
// would otherwise make is the thread: <mutex> and <thread> reach
// <pthread.h>, whose _POSIX_THREADS turns asio::detail::thread into
// posix_thread, while a unit that includes Asio first gets win_thread.
// Only the first can be had whatever the order, so every unit takes it.

#if !defined(ASIO_STANDALONE) || !defined(ASIO_NO_DEPRECATED)
#error "Asio must be configured by the build: link orvantel_base"
#endif
#if defined(_WIN32) && !defined(ASIO_HAS_PTHREADS)
#error "Asio must use POSIX threads on Windows for every unit: cmake/windows.cmake defines ASIO_HAS_PTHREADS"
#endif

#include <asio.hpp>
