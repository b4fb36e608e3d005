# The Debian package made by `cpack` in the build folder. What it holds comes
# from the install rules (the binary, and resources/linux for the desktop
# files, the manual page, the changelog and the copyright file, where
# VOLTRANE_MAINTAINER is set too).
set(CPACK_PACKAGE_NAME voltrane)
set(CPACK_PACKAGE_VENDOR "${VOLTRANE_MAKER}")
set(CPACK_PACKAGE_CONTACT "${VOLTRANE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOLTRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VOLTRANE_SITE_URL}")

# The libraries come from dpkg-shlibdeps. Besides them: the X11 platform
# plugin, and Qt's own Russian texts (context menus, standard buttons);
# Wayland's plugin is recommended, without it a Wayland session runs the
# window through X compatibility, blurry when scaled; and a session bus, on
# which the program keeps to one copy (without one it runs unguarded).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, default-dbus-session-bus | dbus-session-bus")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Step-down converter and toroidal inductor calculator")
set(CPACK_PACKAGE_DESCRIPTION
"A small desktop calculator for electronics designers, with a Russian user
interface, that performs two design calculations side by side in one window.
For a step-down (buck) DC-DC converter it computes the inductor ripple and
peak currents, the duty cycle, the inductance and the output capacitance.
For a toroidal ring-core inductor it computes the number of turns for a wanted
inductance and the flux density in the core at a given current.")

# Binaries go in without symbols; directories made by the install rules get
# the usual modes whatever the packer's umask (the files' modes are set by
# the rules themselves).
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Installed as into the system: the prefix the install rules see is the
# package's own (/usr), which the D-Bus service names the program by.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
