# The Debian package of the program (cpack -G DEB in a build tree; scripts/package builds one).
# Its library dependencies come from dpkg-shlibdeps, so they follow the libraries the build
# linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korrowin)
set(CPACK_PACKAGE_VENDOR "Korrowin developers")
set(CPACK_PACKAGE_CONTACT "Korrowin developers <developers@korrowin.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check register for personal finances")
# Lines of the description stay under 80 columns, as Debian shows it in terminals.
set(CPACK_PACKAGE_DESCRIPTION
    "Korrowin keeps the registers of your accounts: dated transactions with check
number, payee, category and memo, a running balance after every row, a cleared
mark, and transfers between accounts. Everything lives in one local SQLite
database, so it works fully offline; with an account owner set up it keeps its
data in step with a companion server over HTTPS.")
set(CPACK_STRIP_FILES ON)
# The installers that show a licence show this one; the Debian package names it in its copyright
# file instead (data/copyright), as Debian's policy asks.
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korrowin.app")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Folders 0755 and files 0644 whatever the umask of the machine that builds.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
