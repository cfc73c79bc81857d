# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64-toolchain.cmake
# Libraries for the target (FreeType) come from the prefix that scripts/setup-windows
# fills, build-deps/mingw64 in the checkout, or from MINGW64_PREFIX when that is set.
# Everything is linked statically: the .exe needs no DLL beyond Windows' own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)

# The -posix compilers give std::thread and std::mutex (through winpthreads);
# the -win32 ones would not.
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

if(DEFINED ENV{MINGW64_PREFIX})
  set(MINGW64_PREFIX "$ENV{MINGW64_PREFIX}")
else()
  get_filename_component(MINGW64_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-deps/mingw64" ABSOLUTE)
endif()
# try_compile projects read this file again; they need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW64_PREFIX)

# Headers, libraries and package files only from the target's own roots;
# programs (windres, pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} "${MINGW64_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand out the build machine's freetype2.pc.
set(ENV{PKG_CONFIG_LIBDIR} "${MINGW64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# -static takes libgcc, libstdc++ and libwinpthread into the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Release at -O2, as Debian builds its own packages. At -O3 the mingw-w64 GCC 12 reports
# false overlaps inside std::string when text is put in front of a temporary string
# (-Wrestrict, GCC bug 105329) in many more places than the native GCC 12 does, and
# the Windows build treats warnings as errors.
# (CMake appends its own -O3 to the _INIT values, so the cache entries are set here.)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
