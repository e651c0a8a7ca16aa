# The Debian package, built by CPack from the install rules of LumoInstall.cmake:
#   cmake --build BUILD --target package   (or: cd BUILD && cpack)
# writes BUILD/lumo-config_VERSION_ARCH.deb. dpkg-shlibdeps computes the
# libraries it depends on; Qt's plugins are loaded at run time, so the package
# names them itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LUMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration and service program for the Lumo ISDN telephone system")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumo Config reads, edits and sends the configuration of the Lumo, a small ISDN
telephone system with four analogue extensions, over a serial port or an ISDN
controller's CAPI 2.0 library. It watches the extensions and calls, dials from
the PC, keeps an address book whose speed dials live in the telephone system,
analyses the charge record of every call and loads new firmware. The user
interface is in Spanish.

The package also holds lumo-cli, the telephone system from the command line,
lumo-sim, a simulated telephone system on a pseudo-terminal, and a simulated
CAPI controller library, so that the program can be tried without the
hardware (as lumo-config --demo does inside the program).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The program loads the system's CAPI 2.0 library when it is there.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libcapi20-3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
