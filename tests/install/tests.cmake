# The install rules: a staged install holds the programs (window, ostra-cli, virtual gimbal),
# manual pages, completion, copyright and changelog, the desktop entry, the icons and
# the AppStream metadata, and the entry and the metadata validate.
add_test(NAME tst_install_staged
         COMMAND ${OSTRA_TEST_RUNNER} ${CMAKE_CURRENT_LIST_DIR}/install_staged.sh ${CMAKE_BINARY_DIR})
set_tests_properties(tst_install_staged PROPERTIES TIMEOUT 120)

# The Debian package: what it holds, and lintian clean at its default level.
add_test(NAME tst_package_lintian
         COMMAND ${OSTRA_TEST_RUNNER} ${CMAKE_CURRENT_LIST_DIR}/package_lintian.sh ${CMAKE_BINARY_DIR})
set_tests_properties(tst_package_lintian PROPERTIES TIMEOUT 300)
