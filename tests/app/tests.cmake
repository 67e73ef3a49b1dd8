# The sweep chart also under Qt Quick's default OpenGL renderer (on an X
# server the test starts), beside the software renderer of every other test.
add_test(NAME tst_sweepchart_opengl COMMAND ${OSTRA_TEST_RUNNER} $<TARGET_FILE:tst_sweepchart> --opengl)
set_tests_properties(tst_sweepchart_opengl PROPERTIES TIMEOUT 300)
