# Qt Quick tests of the user interface's logic: every tests/ui/qml/tst_*.qml,
# run against the compiled-in resources.
ostra_add_test(tst_ui_qml ${CMAKE_CURRENT_LIST_DIR}/ui_qml_runner.cpp TIMEOUT 300)
target_link_libraries(tst_ui_qml PRIVATE Qt5::QuickTest)
target_compile_definitions(tst_ui_qml PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/qml")


# Not a test: saves pictures of the main screens (see tools/screenshots.sh).
add_executable(ui_screenshots ${CMAKE_CURRENT_LIST_DIR}/ui_screenshots.cpp)
target_link_libraries(ui_screenshots PRIVATE ostra_testsupport)

# The tuning screens against a version-1 gimbal: its menu has no MOTOR entry.
add_test(NAME tst_ui_tuning_mavlink1 COMMAND ${OSTRA_TEST_RUNNER} $<TARGET_FILE:tst_ui_tuning> --mavlink1)
set_tests_properties(tst_ui_tuning_mavlink1 PROPERTIES TIMEOUT 300)
