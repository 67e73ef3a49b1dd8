# Qt Quick tests of the user interface's logic: every tests/ui/qml/tst_*.qml,
# run against the compiled-in resources.
ostra_add_test(tst_ui_qml ${CMAKE_CURRENT_LIST_DIR}/ui_qml_runner.cpp TIMEOUT 300)
target_link_libraries(tst_ui_qml PRIVATE Qt5::QuickTest)
target_compile_definitions(tst_ui_qml PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/qml")


# Not a test: saves pictures of the screens (see tools/screenshots.sh); one
# source file per screen area, each adding itself.
file(GLOB _shots CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/screenshots/*.cpp)
add_executable(ui_screenshots ${_shots})
target_link_libraries(ui_screenshots PRIVATE ostra_testsupport)

# The tuning screens against a version-1 gimbal: its menu has no MOTOR entry.
add_test(NAME tst_ui_tuning_mavlink1 COMMAND ${OSTRA_TEST_RUNNER} $<TARGET_FILE:tst_ui_tuning> --mavlink1)
set_tests_properties(tst_ui_tuning_mavlink1 PROPERTIES TIMEOUT 300)
