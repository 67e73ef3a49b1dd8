# The flash's line test runs the command line's runner in the test's own process.
target_link_libraries(tst_cli_flash_lines PRIVATE ostra_cli)
