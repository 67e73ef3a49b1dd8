# The install rules: a staged install holds the program, the virtual gimbal,
# the desktop entry, the icon and the AppStream metadata, and both files validate.
add_test(NAME tst_install_staged
         COMMAND ${OSTRA_TEST_RUNNER} ${CMAKE_CURRENT_LIST_DIR}/install_staged.sh ${CMAKE_BINARY_DIR})
set_tests_properties(tst_install_staged PROPERTIES TIMEOUT 120)
