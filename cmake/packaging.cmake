# Packages of the installed program: a relocatable .tar.gz and a .deb.
# `make package` (cpack in the build directory) makes both.
set(CPACK_PACKAGE_NAME timbrale)
set(CPACK_PACKAGE_VENDOR "The timbrale developers")
set(CPACK_PACKAGE_CONTACT "The timbrale developers <timbrale@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode program generator for synthesizer all-programs dump files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "timbrale loads a system-exclusive dump of all 100 programs of a\n"
    "synthesizer, generates new programs from a chosen model program with\n"
    "random effect types, effect parameters and tone parameters, and saves\n"
    "the result as a new dump file to send back to the instrument.\n"
    "It runs full-screen in an 80x25 terminal; its commands list, generate\n"
    "and compare dump files from the shell and move them to and from the\n"
    "instrument over MIDI.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ DEB)

# The .deb installs under /usr (cpack's default for it); the program finds
# its data files relative to its own place (../share/timbrale), so the
# .tar.gz may be unpacked anywhere.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# libasound2 is opened with dlopen by the MIDI commands, not linked, so
# dpkg-shlibdeps cannot see it: it is named here. libedit2, likewise opened
# only at evolve's prompt, is recommended: without it the prompt is plain.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libasound2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libedit2")
find_program(TIMBRALE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TIMBRALE_DPKG_SHLIBDEPS)
if(TIMBRALE_DPKG_SHLIBDEPS)
  # Adds the C and C++ runtime libraries the program was linked against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "alsa-utils")

include(CPack)
