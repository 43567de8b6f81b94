# What the Windows build of the plug-in needs beyond the Linux one. Included from the top-level
# CMakeLists.txt after the plug-in target exists.

# Debian's JUCE is stripped of its bundled image codecs, so juce_graphics includes the system's
# png.h and jpeglib.h; on Windows they come from the static libraries that
# tools/build-windows-deps.sh builds. Only static archives are wanted: an import library
# (libz.dll.a) would make the plug-in depend on a DLL that Windows lacks.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(KestrineVesk PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# The plug-in reads no audio files, and there are no MinGW builds of FLAC or Ogg Vorbis.
target_compile_definitions(KestrineVesk PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

# The DLL's version resource (company, product name, versions): JUCE 7.0.5 writes it for apps
# but not for plug-ins.
enable_language(RC)
_juce_add_resources_rc(KestrineVesk KestrineVesk_VST3)
