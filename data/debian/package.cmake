# The Debian package (cpack -G DEB, run by scripts/package): every install rule of the project in
# one package, tarnwick_VERSION_ARCH.deb. Included last by the top-level CMakeLists.txt.

set(TARNWICK_PACKAGE_MAINTAINER "The Tarnwick developers <tarnwick@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/tarnwick/tarnwick")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lossless MP3 silence trimmer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tarnwick finds the silence at the beginning and at the end of MP3 files and
cuts it away without decoding or re-encoding the audio: the frames that stay
are copied byte for byte. It puts silent frames back as asked, writes a new
seek header for variable bitrates, can write sample-exact (gapless) output,
and keeps or leaves out the ID3v2, ID3v1, Lyrics3 and APEv2 tags.

The package holds the Qt window, tarnwick, with a picture of the frames'
gains at both ends, and the command-line twin, tarnwick-cli, which trims
single files or whole folders and draws the same picture without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs actually link, as dpkg-shlibdeps finds them; xdg-utils for the
# hand-off to the desktop's MP3 player (xdg-mime, xdg-open).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Installed with DESTDIR, so that the desktop entry names /usr/bin/tarnwick and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
