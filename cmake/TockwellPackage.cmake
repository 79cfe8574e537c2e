# The Debian package, made by CPack from the same install rules as `cmake --install`, so that it
# states the project's one version and holds exactly what an install puts in place. Its
# dependencies come from dpkg-shlibdeps over the program, as a distribution's build would, and
# for the libraries it loads only when needed (dlopen, which dpkg-shlibdeps cannot see) from the
# list below.
#   cpack --config <build>/CPackConfig.cmake -G DEB    (scripts/package.sh)
set(TOCKWELL_MAINTAINER "Quillon <tockwell@quillon.org>")
set(package_doc share/doc/tockwell)

# Debian's documentation files: the licence in the machine-readable copyright format, and the
# changelog a native package carries, compressed as the policy asks.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(REGEX REPLACE "\n$" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tockwell

Files: *
Copyright: 2026 Quillon
License: Expat
 ${licence_text}
")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/changelog
"tockwell (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TOCKWELL_MAINTAINER}  ${TOCKWELL_RELEASE_DAY}
")
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/package/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${package_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tockwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TOCKWELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarm clock that speaks the whole hours")
set(CPACK_PACKAGE_DESCRIPTION "\
Tockwell shows the local time in large digits and rings one alarm: a time
of day, the weekdays on which it may ring and a sound file that loops until
it is stopped. It can speak each whole hour aloud through the speech
service, and stay silent at night.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound library at the first alarm, PulseAudio's client at the first ring raised.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0, libpulse0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, speech-dispatcher-espeak-ng")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)
