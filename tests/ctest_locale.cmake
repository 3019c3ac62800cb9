# Read by ctest before it runs a test (the top folder's TEST_INCLUDE_FILES): every test, every
# program a test starts and the listing of the GoogleTest cases run in the UTF-8 locale that every
# Debian system has, whatever the caller's session holds (no locale at all, C, or a language of its
# own), so that names such as "Müller.mp3" mean the same to the tools the tests run everywhere. A
# test that needs another locale sets its variables itself.
set(ENV{LC_ALL} C.UTF-8)
set(ENV{LANG} C.UTF-8)
unset(ENV{LANGUAGE})
